/*
 * Plays both the user and the device for the window tests. MakeWindow must come first, since the
 * other helpers reach the window through FWindow and FControls; OpenPty then opens the
 * pseudo-terminal's slave through the window's own widgets. From there bytes go in by Arrive and
 * come out by UpToBarrier or the TPtyMaster reads. Waits run the event loop, because the window
 * does its work on the test's own thread.
 */
#include "window_fixture.h"

#include <QComboBox>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

void TPtyMaster::Write(const QByteArray& bytes)
{
    FPty.Write(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

QByteArray TPtyMaster::ReadAvailable()
{
    QByteArray got;
    char buffer[4096];
    ssize_t n;
    // Ends on an empty read and on a failed one alike, so an error looks like no data.
    while ((n = ::read(FPty.Master(), buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    return got;
}

// May return more than `count`, or less once the time is up, so callers check what they got.
QByteArray TPtyMaster::ReadWhileRunning(qsizetype count, int limitMs)
{
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += ReadAvailable();
            return got.size() >= count;
        },
        limitMs);
    return got;
}

void WindowTest::SetUp()
{
    ASSERT_TRUE(FSysfs.isValid());
    ASSERT_TRUE(FHome.isValid());
}

void WindowTest::TearDown()
{
    // The controls were made over the window, so they go first.
    FControls.reset();
    FWindow.reset();
}

void WindowTest::MakeWindow()
{
    TFrmMainOptions options;
    options.SysfsRoot = FSysfs.path();
    // Reads FNow at each call, so a test can move the time after the window is made.
    options.Clock = [this] { return FNow; };
    options.SaveFolder = FHome.path() + QStringLiteral("/COMRec/");
    FWindow = std::make_unique<TFrmMain>(FDialogs, options);
    FControls = std::make_unique<TFormControls>(*FWindow);
    FWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
}

void WindowTest::Pick(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice.
    emit box->activated(index);
}

void WindowTest::OpenPty(TPtyMaster& pty)
{
    Ui().ComboBox1->addItem(pty.SlaveName());
    Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_EQ(Ui().btnSwitch->text(), QStringLiteral("Close COM"));
}

void WindowTest::OpenWindowOn(TPtyMaster& pty)
{
    ASSERT_NO_FATAL_FAILURE(MakeWindow());
    ASSERT_NO_FATAL_FAILURE(OpenPty(pty));
}

void WindowTest::Arrive(TPtyMaster& pty, const QByteArray& bytes)
{
    const qint64 before = Window().Receive().RXNum();
    pty.Write(bytes);
    ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() >= before + bytes.size(); }));
}

QImage WindowTest::PaneImage()
{
    Ui().Memo1->viewport()->repaint();
    return Ui().Memo1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool WindowTest::WaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

QByteArray WindowTest::UpToBarrier(TPtyMaster& pty)
{
    Ui().Memo2->setPlainText(QStringLiteral("BARRIER"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += pty.ReadAvailable();
            return got.endsWith("BARRIER");
        },
        10000);
    // Cuts off the 7 bytes of the barrier: "abBARRIER" gives "ab". The minimum keeps chopped
    // within its range when fewer than 7 bytes came.
    return got.chopped(std::min<qsizetype>(got.size(), 7));
}
