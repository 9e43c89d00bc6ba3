#pragma once
// The port box: an editable list of the serial ports that is read again whenever its drop-down
// opens and, while watched, every period (a sysfs scan: sysfs sends no change notices, and a
// scan also follows a fake sysfs in the tests). Entries show the path and a USB adapter's
// description; the box itself shows the path, and takes any typed name.

#include "app/ports/port_list.h"

#include <QObject>
#include <QTimer>

#include <vector>

class QComboBox;
class QModelIndex;

// What an entry of the drop-down shows: its path and, when known, its description.
QString PortItemText(const QModelIndex& index);

class TPortBox : public QObject {
    Q_OBJECT
public:
    // Period of the scan while watched: a new adapter shows within a second.
    static constexpr int DefaultWatchMs = 500;

    TPortBox(QComboBox& box, QString sysfsRoot, int watchMs, QObject* parent = nullptr);

    // Fills the box and selects the first port, as at start.
    void Fill();
    // Reads the list again now; the box changes only when the list did. The current choice is
    // kept while it is listed, exists as a file, is no path, or `KeepCurrent` is set; otherwise
    // the first port is chosen.
    void Refresh();
    void SetWatching(bool on);
    // Keeps the current text through refreshes (a lost port being waited for).
    void SetKeepCurrent(bool keep) { FKeepCurrent = keep; }
    // The description of a listed port, looked up through links; empty when unknown.
    QString DescriptionOf(const QString& name) const;

signals:
    // The box's text changed because the list did, not by the user.
    void CurrentChangedByList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild(const std::vector<TPortEntry>& ports);
    bool KeepsText(const QString& text) const;

    QComboBox& FBox;
    QString FSysfsRoot;
    std::vector<TPortEntry> FPorts;
    QTimer FTimer;
    bool FKeepCurrent = false;
};
