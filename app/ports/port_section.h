#pragma once
// The side panel's "Port" section: what is known of the chosen port, and whether a lost port is
// reopened when its device returns.

#include <QGroupBox>

class QCheckBox;
class QLabel;

class TPortSection : public QGroupBox {
    Q_OBJECT
public:
    explicit TPortSection(QWidget* parent = nullptr);

    bool Reconnect() const;
    void SetReconnect(bool on);
    // The chosen port's description (product, maker, serial number); none when none is known.
    void ShowDescription(const QString& description);
    // The rate the driver set, when it differs from the rate asked for; 0 hides it.
    void ShowDriverRate(uint32_t asked, uint32_t applied);

signals:
    void ReconnectClicked();

private:
    QCheckBox* FReconnect;
    QLabel* FDescription;
    QLabel* FDriverRate;
};
