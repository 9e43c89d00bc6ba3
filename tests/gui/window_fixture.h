#pragma once
// What the window tests share: dialogs that answer without blocking, a pseudo-terminal standing
// in for the device, and a window made over a sysfs fixture and a fixed clock.

#include "app/dialogs/dialogs.h"
#include "app/panel/line_controller.h"
#include "app/ports/port_controller.h"
#include "app/ports/port_events.h"
#include "app/ports/port_session.h"
#include "app/receive/receive_controller.h"
#include "app/send/send_controller.h"
#include "app/window/frm_main.h"
#include "fakes/pty_pair.h"
#include "support/form_controls.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class TFakeDialogs : public TDialogs {
public:
    struct TBox {
        QString Caption;
        QString Text;
        TMessageIcon Icon;
        QString Detail;
    };
    std::vector<TBox> Boxes;
    QString NextOpenFile;
    QString NextDirectory;
    QString LastDirectoryTitle;
    QString NextSaveFile;
    QString LastSaveStart;

    void MessageBox(QWidget*, const QString& caption, const QString& text, TMessageIcon icon,
        const QString& detail) override
    {
        Boxes.push_back({ caption, text, icon, detail });
    }
    QString OpenFileName(QWidget*) override { return NextOpenFile; }
    QString ExistingDirectory(QWidget*, const QString& title, const QString&) override
    {
        LastDirectoryTitle = title;
        return NextDirectory;
    }
    QString SaveFileName(QWidget*, const QString&, const QString& start) override
    {
        LastSaveStart = start;
        return NextSaveFile;
    }
};

// The master side of a pseudo-terminal; the window opens the slave by its name.
class TPtyMaster {
public:
    QString SlaveName() const { return QString::fromStdString(FPty.SlaveName()); }
    void Write(const QByteArray& bytes);
    // Reads what the window sent until `count` bytes are in (processing events meanwhile) or
    // the bound runs out.
    QByteArray ReadWhileRunning(qsizetype count, int limitMs = 10000);
    // Reads what is there now.
    QByteArray ReadAvailable();
    void Close() { FPty.CloseMaster(); }

private:
    TPtyPair FPty;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the window over the given sysfs entries (name, type or -1 for none).
    void MakeWindow();
    TFormControls& Ui() { return *FControls; }
    TFrmMain& Window() { return *FWindow; }
    template <typename T> T* Find(const char* name)
    {
        return TFormControls::Find<T>(Window(), name);
    }
    // Sends a barrier from the send box as it is set and gives all that `pty` got before it:
    // sends go out in order, so once it has arrived nothing sent before it can still come.
    QByteArray UpToBarrier(TPtyMaster& pty);
    // As the user picks an item of a list box.
    static void Pick(QComboBox* box, int index);
    // Adds the pseudo-terminal to the port list, picks it and opens it.
    void OpenPty(TPtyMaster& pty);
    // Makes the window and opens its port on `pty`.
    void OpenWindowOn(TPtyMaster& pty);
    // Sends `bytes` from the device and waits until the window has counted them all.
    void Arrive(TPtyMaster& pty, const QByteArray& bytes);
    // The receive pane's pixels as it draws now.
    QImage PaneImage();
    // Processes events until `condition` holds, at most 10 s.
    static bool WaitFor(const std::function<bool()>& condition);

    TFakeDialogs FDialogs;
    QTemporaryDir FSysfs;
    QTemporaryDir FHome;
    QDateTime FNow = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 7));
    std::unique_ptr<TFrmMain> FWindow;
    std::unique_ptr<TFormControls> FControls;
};
