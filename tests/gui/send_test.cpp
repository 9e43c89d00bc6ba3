// Sending: the pane by button, Alt+S and timer, hex digits, and whole files; long sends over a
// device that takes nothing for a while.

#include "window_fixture.h"

#include "app/send/send_queue.h"
#include "app/send/spin_edit.h"
#include "fakes/fake_device.h"
#include "support/text_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

TTextFile MakeTextFile(qsizetype size)
{
    return ::MakeTextFile(size, 5, 100, 'a');
}

// Reads the master side of a pseudo-terminal on a thread of its own until `count` bytes came or
// 30 s passed, so the window's thread does nothing but run its event loop meanwhile.
class TPtyDrain {
public:
    TPtyDrain(int master, qsizetype count)
        : FThread([this, master, count] { Run(master, count); })
    {
    }
    ~TPtyDrain() { FThread.join(); }
    bool Done() const { return FDone.load(); }
    const QByteArray& Got() const { return FGot; } // once Done()

private:
    void Run(int master, qsizetype count)
    {
        char buffer[65536];
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (FGot.size() < count && std::chrono::steady_clock::now() < limit) {
            pollfd fd { master, POLLIN, 0 };
            if (poll(&fd, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                FGot.append(buffer, n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
        FDone = true;
    }

    QByteArray FGot;
    std::atomic<bool> FDone = false;
    std::thread FThread;
};

} // namespace

class SendTest : public WindowTest {
protected:
    void Open()
    {
        MakeWindow();
        OpenPty(FPty);
    }
    void Type(const QString& text)
    {
        Ui().Memo2->setFocus();
        QTest::keyClicks(Ui().Memo2, text);
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        return WriteTestFile(FHome.path(), name, bytes);
    }
    void ClickSendFile(const QString& path)
    {
        FDialogs.NextOpenFile = path;
        QTest::mouseClick(Ui().Button3, Qt::LeftButton);
        EXPECT_EQ(Ui().edSendFile->text(), path);
        QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    }
    QByteArray SendFile(const QString& path, qsizetype expected)
    {
        ClickSendFile(path);
        return FPty.ReadWhileRunning(expected);
    }
    // The window over the fake device, whose writer's queue takes two blocks at most, opened.
    void OpenFake()
    {
        TFrmMainOptions options;
        options.SysfsRoot = FSysfs.path();
        options.SaveFolder = FHome.path() + QStringLiteral("/COMRec/");
        options.CommEnvironment = FakeEnvironment(FFake);
        options.CommEnvironment.WriterQueueLimit = 2;
        FWindow = std::make_unique<TFrmMain>(FDialogs, options);
        FControls = std::make_unique<TFormControls>(*FWindow);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        Ui().ComboBox1->addItem(QStringLiteral("fake"));
        Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
        ASSERT_TRUE(FFake->DeviceOpen());
    }
    QByteArray Written() const
    {
        const std::vector<uint8_t> bytes = FFake->Written();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    // Waits for `turns` more turns of the send pump: the send waits, and has not stopped.
    bool PumpTurns(quint64 turns)
    {
        const TSendQueue* queue = Window().Send().Queue();
        if (!queue)
            return false;
        const quint64 until = queue->Turns() + turns;
        return WaitFor([&] { return queue->Turns() >= until; });
    }

    TPtyMaster FPty;
    std::shared_ptr<TFakeControl> FFake = std::make_shared<TFakeControl>();
};

TEST_F(SendTest, TypedTextGoesOutWithCrLfAndIsCounted)
{
    Open();
    Type(QStringLiteral("AB"));
    QTest::keyClick(Ui().Memo2, Qt::Key_Return);
    Type(QStringLiteral("C"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(5), QByteArray("AB\r\nC"));
    EXPECT_EQ(Ui().edTx->text(), QStringLiteral("Tx:5"));
}

TEST_F(SendTest, NonAsciiTextIsSentAsUtf8)
{
    Open();
    Ui().Memo2->setPlainText(QStringLiteral("\u00E9\u20AC"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(5), QByteArray("\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(Window().Send().TxCount(), 5);
}

TEST_F(SendTest, HexDigitsAreSentAsBytesAndCountedAsBytes)
{
    Open();
    Ui().cbsendHex->setChecked(true);
    const struct {
        const char* typed;
        QByteArray sent;
    } rows[] = {
        { "41 42 43", "ABC" },
        { "123", QByteArray("\x12\x03", 2) },
        { "abc def", QByteArray("\xAB\x0C\xDE\x0F", 4) },
        { "0x41", QByteArray("\x00\x41", 2) },
    };
    qint64 total = 0;
    for (const auto& row : rows) {
        Ui().Memo2->setPlainText(QString::fromLatin1(row.typed));
        QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
        EXPECT_EQ(FPty.ReadWhileRunning(row.sent.size()), row.sent) << row.typed;
        total += row.sent.size();
        EXPECT_EQ(Window().Send().TxCount(), total);
    }
}

TEST_F(SendTest, NothingToSendSendsNothing)
{
    Open();
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    Ui().cbsendHex->setChecked(true);
    Ui().Memo2->setPlainText(QStringLiteral("zz  gg"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(Ui().edTx->text(), QStringLiteral("Tx:0"));
    // A barrier: sends go out in order, so a byte sent now arrives after anything sent before.
    Ui().Memo2->setPlainText(QStringLiteral("7A"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(1), QByteArray("z"));
    EXPECT_EQ(Ui().edTx->text(), QStringLiteral("Tx:1"));
}

TEST_F(SendTest, AltSSendsOnlyFromThePaneAndOnlyWithAltAlone)
{
    Open();
    Type(QStringLiteral("x"));
    QTest::keyClick(Ui().Memo2, Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(Ui().Memo2, Qt::Key_S, Qt::AltModifier | Qt::ControlModifier);
    Ui().cbsendHex->setFocus();
    QTest::keyClick(Ui().cbsendHex, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(Window().Send().TxCount(), 0);
    Ui().Memo2->setPlainText(QStringLiteral("x"));
    Ui().Memo2->setFocus();
    QTest::keyClick(Ui().Memo2, Qt::Key_S, Qt::AltModifier);
    // Sends go out in order: this one byte alone arriving shows that nothing went before it.
    EXPECT_EQ(FPty.ReadWhileRunning(1), QByteArray("x"));
    EXPECT_EQ(Window().Send().TxCount(), 1);
    // Alt+S must not also type an "s" into the pane, or the next send would carry it.
    EXPECT_EQ(Ui().Memo2->toPlainText(), QStringLiteral("x"));
}

TEST_F(SendTest, ClosedPortSendsAndCountsNothing)
{
    MakeWindow();
    Type(QStringLiteral("x"));
    QTest::keyClick(Ui().Memo2, Qt::Key_S, Qt::AltModifier);
    Window().Send().SendPane();
    FDialogs.NextOpenFile = WriteFile(QStringLiteral("f.txt"), "abc");
    QTest::mouseClick(Ui().Button3, Qt::LeftButton);
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_EQ(Window().Send().TxCount(), 0);
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

TEST_F(SendTest, AutoSendTicksWithThePortClosedThenSendsOncePerInterval)
{
    MakeWindow();
    Ui().Memo2->setPlainText(QStringLiteral("ping"));
    Ui().SpinEdit1->SetValue(20);
    EXPECT_EQ(Window().Send().AutoSendTimer().interval(), 20);
    Ui().cbAutoSend->click();
    EXPECT_FALSE(Ui().SpinEdit1->isEnabled());
    int ticks = 0;
    QObject::connect(&Window().Send().AutoSendTimer(), &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
    EXPECT_EQ(Window().Send().TxCount(), 0);
    OpenPty(FPty);
    if (HasFatalFailure())
        return;
    const QByteArray got = FPty.ReadWhileRunning(12);
    ASSERT_GE(got.size(), 12);
    EXPECT_TRUE(got.startsWith("pingpingping"));
    Ui().cbAutoSend->click();
    EXPECT_FALSE(Window().Send().AutoSendTimer().isActive());
    EXPECT_TRUE(Ui().SpinEdit1->isEnabled());
}

TEST_F(SendTest, IntervalBoxEmptiedOrOutOfRange)
{
    MakeWindow();
    TSpinEdit* box = Ui().SpinEdit1;
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(Window().Send().AutoSendTimer().interval(), 1);
    QTest::keyClicks(box, QStringLiteral("200000000"));
    EXPECT_EQ(Window().Send().AutoSendTimer().interval(), 200000000);
    Ui().cbAutoSend->setFocus(); // focus leaves: the nearer bound
    EXPECT_EQ(box->text(), QStringLiteral("100000000"));
    EXPECT_EQ(Window().Send().AutoSendTimer().interval(), 100000000);
}

TEST_F(SendTest, FilesAreSentLineByLineWithCrLf)
{
    Open();
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray sent;
    } rows[] = {
        { "lf.txt", "a\nb", "a\r\nb\r\n" },
        { "crlf.txt", "a\r\nb\r\n", "a\r\nb\r\n" },
        { "bom.txt", "\xEF\xBB\xBFhi", "hi\r\n" },
        { "utf16.txt", QByteArray("\xFF\xFE\xE9\x00\n\x00", 6), "\xC3\xA9\r\n" },
        { "nul.txt", QByteArray("ab\ncd\0ef", 8), "ab\r\ncd\r\n" },
    };
    qint64 total = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(SendFile(WriteFile(QString::fromLatin1(row.name), row.bytes), row.sent.size()),
            row.sent)
            << row.name;
        total += row.sent.size();
    }
    EXPECT_EQ(Window().Send().TxCount(), total);
}

TEST_F(SendTest, EmptyFileSendsNothingAndMissingFileShowsNothing)
{
    Open();
    SendFile(WriteFile(QStringLiteral("empty.txt"), {}), 0);
    Ui().edSendFile->setText(FHome.filePath(QStringLiteral("missing.txt")));
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_EQ(Window().Send().TxCount(), 0);
    // A barrier: sends go out in order, so a byte sent now arrives after anything sent before.
    Ui().Memo2->setPlainText(QStringLiteral("z"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(1), QByteArray("z"));
    EXPECT_EQ(Window().Send().TxCount(), 1);
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

TEST_F(SendTest, LargeFileArrivesWholeAndInOrder)
{
    Open();
    QByteArray lines;
    QRandomGenerator random(7);
    while (lines.size() < 200000) {
        QByteArray line(int(random.bounded(1, 90)), 0);
        for (char& c : line)
            c = char('!' + random.bounded(90));
        lines += line + "\r\n";
    }
    EXPECT_EQ(SendFile(WriteFile(QStringLiteral("big.txt"), lines), lines.size()), lines);
    EXPECT_EQ(Window().Send().TxCount(), lines.size());
}

TEST_F(SendTest, UnreadableFileShowsTheFileErrorAndSendsNothing)
{
    Open();
    const QString folder = FHome.filePath(QStringLiteral("folder.txt"));
    QDir().mkpath(folder + QStringLiteral("/x"));
    // A folder does not count as a file: nothing at all happens.
    Ui().edSendFile->setText(folder);
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_TRUE(FDialogs.Boxes.empty());
    // A file that exists but cannot be read: without read permission, or, for a user who may
    // read anything, /proc/self/mem, whose first page is never mapped.
    QString path = WriteFile(QStringLiteral("locked.txt"), "abc");
    QFile::setPermissions(path, QFileDevice::Permissions());
    if (QFile(path).open(QIODevice::ReadOnly))
        path = QStringLiteral("/proc/self/mem");
    Ui().edSendFile->setText(path);
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    // A file that opens but fails at its first read is reported from the send, just after.
    ASSERT_TRUE(WaitFor([&] { return !FDialogs.Boxes.empty(); }));
    ASSERT_EQ(FDialogs.Boxes.size(), 1u);
    EXPECT_TRUE(FDialogs.Boxes[0].Text.contains(path));
    EXPECT_EQ(FDialogs.Boxes[0].Icon, TMessageIcon::Error);
    EXPECT_EQ(Window().Send().TxCount(), 0);
}

TEST_F(SendTest, MultiMegabyteFileArrivesWholeOverAPseudoTerminal)
{
    MakeWindow();
    TPtyPair pty;
    Ui().ComboBox1->addItem(QString::fromStdString(pty.SlaveName()));
    Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_EQ(Ui().btnSwitch->text(), QStringLiteral("Close COM"));
    const TTextFile text = MakeTextFile(12 << 20);
    const QString path = WriteFile(QStringLiteral("big.txt"), text.File);
    TPtyDrain drain(pty.Master(), text.Sent.size());
    ClickSendFile(path);
    ASSERT_TRUE(WaitFor([&] { return drain.Done(); }));
    EXPECT_EQ(drain.Got().size(), text.Sent.size());
    EXPECT_TRUE(drain.Got() == text.Sent);
    EXPECT_EQ(Window().Send().TxCount(), text.Sent.size());
}

TEST_F(SendTest, FileWaitingForTheDeviceLeavesTheWindowRunningAndArrivesWhole)
{
    OpenFake();
    const TTextFile text = MakeTextFile(1 << 20);
    FFake->BlockWrites();
    ClickSendFile(WriteFile(QStringLiteral("wait.txt"), text.File));
    ASSERT_TRUE(PumpTurns(5));
    EXPECT_LT(Window().Send().TxCount(), text.Sent.size());
    EXPECT_TRUE(Written().isEmpty());
    FFake->UnblockWrites();
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= text.Sent.size(); }));
    EXPECT_TRUE(Written() == text.Sent);
    EXPECT_EQ(Window().Send().TxCount(), text.Sent.size());
}

// The pane's text once went out only as far as the writer's queue took it at once.
TEST_F(SendTest, LongPaneTextWaitsForRoomInsteadOfBeingCut)
{
    OpenFake();
    QString lines;
    for (int i = 0; lines.size() < 400000; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    Ui().Memo2->setPlainText(lines);
    FFake->BlockWrites();
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    ASSERT_TRUE(PumpTurns(3));
    FFake->UnblockWrites();
    QString expected = lines;
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= expected.size(); }));
    EXPECT_TRUE(Written() == expected.toUtf8());
    EXPECT_EQ(Window().Send().TxCount(), expected.size());
}

TEST_F(SendTest, PortClosedMidFileSaysHowManyBytesOfHowManyWentOut)
{
    OpenFake();
    const TTextFile text = MakeTextFile(2 << 20);
    FFake->BlockWrites();
    ClickSendFile(WriteFile(QStringLiteral("cut.txt"), text.File));
    ASSERT_TRUE(WaitFor([&] { return Window().Send().TxCount() > 0; }));
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
    const QString stopped = QStringLiteral(" STATUS: Send stopped: %1 of %2 bytes sent")
                                .arg(Window().Send().TxCount())
                                .arg(text.Sent.size());
    ASSERT_TRUE(WaitFor([&] { return Window().StatusText() == stopped; }))
        << Window().StatusText().toStdString();
    EXPECT_LT(Window().Send().TxCount(), text.Sent.size());
    EXPECT_TRUE(FDialogs.Boxes.empty());
}

// One file at a time: a second Send File is refused while the first goes out, Manual Sent
// queues behind it, and automatic sending skips its ticks until the file is through.
TEST_F(SendTest, WhileAFileGoesOutSendFileIsRefusedAndThePaneWaitsBehindIt)
{
    OpenFake();
    const TTextFile text = MakeTextFile(1 << 20);
    const QString path = WriteFile(QStringLiteral("first.txt"), text.File);
    const QString status = Window().StatusText();
    FFake->BlockWrites();
    ClickSendFile(path);
    ClickSendFile(WriteFile(QStringLiteral("second.txt"), "second\n"));
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: Send File refused: still sending \"%1\"").arg(path));
    Ui().Memo2->setPlainText(QStringLiteral("pane"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    Ui().SpinEdit1->SetValue(5);
    Ui().cbAutoSend->click();
    int ticks = 0;
    QObject::connect(&Window().Send().AutoSendTimer(), &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
    Ui().cbAutoSend->click();
    FFake->UnblockWrites();
    const QByteArray expected = text.Sent + "pane";
    ASSERT_TRUE(WaitFor([&] { return Written().size() >= expected.size(); }));
    EXPECT_TRUE(Written() == expected);
    EXPECT_EQ(Window().Send().TxCount(), expected.size());
    ASSERT_TRUE(WaitFor([&] { return Window().StatusText() == status; }))
        << Window().StatusText().toStdString();
}

// The window goes while a file waits for the device and its total is still being counted: the
// port closes and nothing of the send outlives the window (the sanitizer builds check the rest).
TEST_F(SendTest, ClosingTheWindowMidSendReleasesThePort)
{
    OpenFake();
    const TTextFile text = MakeTextFile(4 << 20);
    FFake->BlockWrites();
    ClickSendFile(WriteFile(QStringLiteral("left.txt"), text.File));
    ASSERT_TRUE(WaitFor([&] { return Window().Send().TxCount() > 0; }));
    FControls.reset();
    FWindow.reset();
    EXPECT_FALSE(FFake->DeviceOpen());
}
