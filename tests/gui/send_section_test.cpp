// The side panel's "Send" section through the real window over a pseudo-terminal: the line end
// and escapes of typed sends, a paced file send with its progress, and Cancel.

#include "window_fixture.h"

#include "app/send/line_end.h"
#include "fakes/fake_device.h"
#include "support/text_file.h"

#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QSpinBox>
#include <QTimer>

class SendSectionTest : public WindowTest {
protected:
    void Open()
    {
        MakeWindow();
        OpenPty(FPty);
        Window().SetPanelShown(true);
    }
    void ChooseLineEnd(TLineEnd end) { Pick(Find<QComboBox>("cmbLineEnd"), int(end)); }
    void SetEscapes(bool on)
    {
        if (Find<QCheckBox>("cbEscapes")->isChecked() != on)
            Find<QCheckBox>("cbEscapes")->click();
    }
    void SetDelays(int charMs, int lineMs)
    {
        Find<QSpinBox>("spCharDelay")->setValue(charMs);
        Find<QSpinBox>("spLineDelay")->setValue(lineMs);
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        return WriteTestFile(FHome.path(), name, bytes);
    }
    void ClickSendFile(const QString& path)
    {
        Ui().edSendFile->setText(path);
        QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    }
    // Sends `text` from the pane; sends go out in order, so once it has arrived nothing sent
    // before it can still come.
    QByteArray SendBarrier(const QByteArray& before, const QByteArray& barrier = "BARRIER")
    {
        Ui().cbsendHex->setChecked(false);
        SetEscapes(false);
        ChooseLineEnd(TLineEnd::None);
        Ui().Memo2->setPlainText(QString::fromLatin1(barrier));
        QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
        QByteArray got = before;
        (void)QTest::qWaitFor(
            [&] {
                got += FPty.ReadAvailable();
                return got.endsWith(barrier);
            },
            10000);
        return got;
    }

    // Reads `count` bytes from the other side within 10 s, running the event loop itself
    // meanwhile: qWaitFor sleeps 10 ms between its turns, longer than a paced send's pauses.
    QByteArray ReadPaced(qsizetype count)
    {
        QByteArray got;
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            got += FPty.ReadAvailable();
            if (got.size() >= count)
                loop.quit();
        });
        check.start(1);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return got;
    }

    // The window over the fake device, its writer's queue `limit` blocks long, opened.
    void OpenFake(const std::shared_ptr<TFakeControl>& fake, size_t limit)
    {
        TFrmMainOptions options;
        options.SysfsRoot = FSysfs.path();
        options.SaveFolder = FHome.path() + QStringLiteral("/COMRec/");
        options.CommEnvironment = FakeEnvironment(fake);
        options.CommEnvironment.WriterQueueLimit = limit;
        FWindow = std::make_unique<TFrmMain>(FDialogs, options);
        FControls = std::make_unique<TFormControls>(*FWindow);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        Window().SetPanelShown(true);
        Ui().ComboBox1->addItem(QStringLiteral("fake"));
        Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
        ASSERT_TRUE(fake->DeviceOpen());
    }

    TPtyMaster FPty;
};

// Every way of sending the pane adds the line end; hex sends spell their bytes themselves.
TEST_F(SendSectionTest, LineEndIsAddedToTypedSendsOnly)
{
    Open();
    EXPECT_EQ(Window().findChild<QComboBox*>("cmbLineEnd")->currentText(), QStringLiteral("None"));
    const struct {
        TLineEnd end;
        bool hex;
        const char* typed;
        QByteArray sent;
    } rows[] = {
        { TLineEnd::None, false, "ab", "ab" },
        { TLineEnd::CR, false, "ab", "ab\r" },
        { TLineEnd::LF, false, "ab", "ab\n" },
        { TLineEnd::CRLF, false, "a\nb", "a\r\nb\r\n" },
        { TLineEnd::CRLF, true, "41 42", "AB" },
        { TLineEnd::CR, true, "0D", "\r" },
    };
    for (const auto& row : rows) {
        ChooseLineEnd(row.end);
        Ui().cbsendHex->setChecked(row.hex);
        Ui().Memo2->setPlainText(QString::fromLatin1(row.typed));
        QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
        EXPECT_EQ(FPty.ReadWhileRunning(row.sent.size()), row.sent) << row.typed;
    }
    ChooseLineEnd(TLineEnd::LF);
    Ui().cbsendHex->setChecked(false);
    Ui().Memo2->setPlainText(QStringLiteral("k"));
    Ui().Memo2->setFocus();
    QTest::keyClick(Ui().Memo2, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("k\n"));
    // An empty pane still sends nothing: no lone line end.
    Ui().Memo2->clear();
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    Ui().Memo2->setPlainText(QStringLiteral("t"));
    Ui().SpinEdit1->SetValue(5);
    Ui().cbAutoSend->click();
    const QByteArray ticks = FPty.ReadWhileRunning(4);
    Ui().cbAutoSend->click();
    ASSERT_GE(ticks.size(), 4);
    EXPECT_TRUE(ticks.startsWith("t\nt\n")) << ticks.data();
    EXPECT_EQ(ticks.size() % 2, 0) << "each tick's text with its line end";
}

TEST_F(SendSectionTest, EscapesBecomeBytesAndInvalidOnesGoAsTypedWithANotice)
{
    Open();
    const QString opened = Window().StatusText();
    SetEscapes(true);
    const struct {
        const char* typed; // UTF-8
        QByteArray sent;
        const char* status; // empty: the port's own state stays
    } rows[] = {
        { "a\\r\\nb", "a\r\nb", "" },
        { "\\t\\\\", "\t\\", "" },
        { "\\x41\\x7e\\xFF", "A~\xFF", "" },
        { "\\x00", QByteArray("\0", 1), "" },
        { "\\q", "\\q", " STATUS: Sent with 1 invalid escape at 1" },
        { "ab\\x4", "ab\\x4", " STATUS: Sent with 1 invalid escape at 3" },
        { "x\n\\x4g", "x\r\n\\x4g", " STATUS: Sent with 1 invalid escape at 3" },
        { "\xC3\xA9\\z\\n\\", "\xC3\xA9\\z\n\\",
            " STATUS: Sent with 2 invalid escapes, the first at 2" },
        { "\\\\n", "\\n", "" },
    };
    for (const auto& row : rows) {
        Ui().Memo2->setPlainText(QString::fromUtf8(row.typed));
        QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
        EXPECT_EQ(FPty.ReadWhileRunning(row.sent.size()), row.sent) << row.typed;
        const QString status = QString::fromLatin1(row.status);
        EXPECT_EQ(Window().StatusText(), status.isEmpty() ? opened : status) << row.typed;
    }
    // With the box clear, a backslash is a backslash.
    SetEscapes(false);
    ChooseLineEnd(TLineEnd::CR);
    Ui().Memo2->setPlainText(QStringLiteral("\\n\\q"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(5), QByteArray("\\n\\q\r"));
    EXPECT_EQ(Window().StatusText(), opened);
    EXPECT_EQ(SendBarrier({}), QByteArray("BARRIER"));
}

// A paced file arrives whole while the window shows how far it got; with the panel hidden the
// status line shows it.
TEST_F(SendSectionTest, PacedFileArrivesWholeWithProgressThatEnds)
{
    Open();
    const QString opened = Window().StatusText();
    auto* bar = Find<QProgressBar>("pbSend");
    auto* cancel = Find<QPushButton>("btnCancelSend");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    const struct {
        int charMs, lineMs;
    } rows[] = { { 2, 0 }, { 0, 20 } };
    qint64 total = 0;
    for (const auto& row : rows) {
        const TTextFile text = MakeTextFile(row.charMs > 0 ? 400 : 1500, 3, 60, 'a');
        SetDelays(row.charMs, row.lineMs);
        ClickSendFile(WriteFile(QStringLiteral("paced.txt"), text.File));
        ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && bar->value() > 0; }));
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_TRUE(bar->text().contains(QStringLiteral(" / %1 bytes").arg(text.Sent.size())))
            << bar->text().toStdString();
        EXPECT_EQ(ReadPaced(text.Sent.size()), text.Sent);
        total += text.Sent.size();
        ASSERT_TRUE(WaitFor([&] { return !bar->isVisible(); }));
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_EQ(Window().StatusText(), opened);
    }
    EXPECT_EQ(Window().Send().TxCount(), total);

    Window().SetPanelShown(false);
    SetDelays(2, 0);
    const TTextFile text = MakeTextFile(400, 4, 60, 'A');
    ClickSendFile(WriteFile(QStringLiteral("hidden.txt"), text.File));
    ASSERT_TRUE(WaitFor([&] {
        return Window().StatusText().startsWith(
            QStringLiteral(" STATUS: Sending \"hidden.txt\": "));
    }));
    EXPECT_EQ(ReadPaced(text.Sent.size()), text.Sent);
    ASSERT_TRUE(WaitFor([&] { return Window().StatusText() == opened; }));
}

// A paced send hands the port one byte at a time; its echo still shows each CR LF as one line
// break and each character whole.
TEST_F(SendSectionTest, TheEchoOfAPacedSendEqualsItsText)
{
    Open();
    Ui().cbAutoClean->setChecked(false);
    Find<QCheckBox>("cbShowSent")->click();
    SetDelays(1, 0);
    ClickSendFile(WriteFile(QStringLiteral("utf8.txt"),
        "Gr\xC3\xBC\xC3\x9F"
        "e\r\n\xE6\xB8\xA9 23.5\xC2\xB0"
        "C\r\nend"));
    const QByteArray sent = ReadPaced(27);
    ASSERT_EQ(sent,
        QByteArray("Gr\xC3\xBC\xC3\x9F"
                   "e\r\n\xE6\xB8\xA9 23.5\xC2\xB0"
                   "C\r\nend\r\n"));
    const QString shown
        = QString::fromUtf8(sent).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(WaitFor([&] { return Ui().Memo1->PlainText() == shown; }))
        << Ui().Memo1->PlainText().toStdString();
}

// Cancel stops the file where it is: nothing of it arrives after the cancel (the one character
// the writer may still hold is dropped), and a later send follows at once.
TEST_F(SendSectionTest, CancelMidFileSendsNothingMoreOfIt)
{
    Open();
    const TTextFile text = MakeTextFile(6000, 9, 80, 'a');
    SetDelays(2, 0);
    ClickSendFile(WriteFile(QStringLiteral("long.txt"), text.File));
    const QByteArray first = ReadPaced(100);
    ASSERT_GE(first.size(), 100);
    QTest::mouseClick(Find<QPushButton>("btnCancelSend"), Qt::LeftButton);
    const qint64 handed = Window().Send().TxCount();
    ASSERT_LT(handed, text.Sent.size());
    const QByteArray got = SendBarrier(first);
    ASSERT_TRUE(got.endsWith("BARRIER"));
    const QByteArray file = got.chopped(7);
    EXPECT_TRUE(text.Sent.startsWith(file));
    EXPECT_GE(file.size(), handed - 1);
    EXPECT_LE(file.size(), handed);
    const QString cancelled = QStringLiteral(" STATUS: Send cancelled: %1 of %2 bytes sent")
                                  .arg(handed)
                                  .arg(text.Sent.size());
    ASSERT_TRUE(WaitFor([&] { return Window().StatusText() == cancelled; }))
        << Window().StatusText().toStdString();
    EXPECT_FALSE(Find<QProgressBar>("pbSend")->isVisible());
    EXPECT_EQ(Window().Send().TxCount(), handed + 7);
}

// Without pacing the writer holds up to a few MiB handed over; Cancel drops them too.
TEST_F(SendSectionTest, CancelOfAnUnpacedFileDropsWhatTheWriterHolds)
{
    auto fake = std::make_shared<TFakeControl>();
    OpenFake(fake, 2);
    if (HasFatalFailure())
        return;
    const TTextFile text = MakeTextFile(1 << 20, 2, 100, 'a');
    fake->BlockWrites();
    ClickSendFile(WriteFile(QStringLiteral("fast.txt"), text.File));
    ASSERT_TRUE(WaitFor([&] { return Window().Send().TxCount() > 0; }));
    auto* cancel = Find<QPushButton>("btnCancelSend");
    ASSERT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    const qint64 handed = Window().Send().TxCount();
    ASSERT_LT(handed, text.Sent.size());
    fake->UnblockWrites();
    Ui().Memo2->setPlainText(QStringLiteral("after"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    // The device took nothing before the cancel.
    const QByteArray expected = "after";
    auto written = [&] {
        const std::vector<uint8_t> bytes = fake->Written();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    };
    ASSERT_TRUE(WaitFor([&] { return written().size() >= expected.size(); }));
    EXPECT_TRUE(written() == expected);
}

// A file handed over whole may still wait in the writer: the bar and Cancel stay until the device
// has taken it, and Cancel then drops it.
TEST_F(SendSectionTest, ProgressStaysWhileTheWriterStillHoldsTheFile)
{
    auto fake = std::make_shared<TFakeControl>();
    OpenFake(fake, TMessageQueue::DefaultLimit);
    if (HasFatalFailure())
        return;
    const QString opened = Window().StatusText();
    auto* bar = Find<QProgressBar>("pbSend");
    auto* cancel = Find<QPushButton>("btnCancelSend");
    auto written = [&] { return fake->Written().size(); };
    const TTextFile text = MakeTextFile(20000, 6, 70, 'a');
    const QString path = WriteFile(QStringLiteral("held.txt"), text.File);

    fake->BlockWrites();
    ClickSendFile(path);
    const QString going = QStringLiteral("%1 bytes handed over, going out").arg(text.Sent.size());
    ASSERT_TRUE(WaitFor([&] { return bar->text() == going; })) << bar->text().toStdString();
    EXPECT_TRUE(cancel->isVisible());
    fake->UnblockWrites();
    ASSERT_TRUE(WaitFor([&] { return !bar->isVisible(); }));
    EXPECT_EQ(written(), size_t(text.Sent.size()));
    EXPECT_EQ(Window().StatusText(), opened);

    fake->BlockWrites();
    ClickSendFile(path);
    ASSERT_TRUE(WaitFor([&] { return bar->text() == going; })) << bar->text().toStdString();
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: Send cancelled: what the port still held was dropped"));
    fake->UnblockWrites();
    Ui().Memo2->setPlainText(QStringLiteral("after"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return written() >= size_t(text.Sent.size()) + 5; }));
    const std::vector<uint8_t> bytes = fake->Written();
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
        == text.Sent + "after");
}

// "Show sent" shows what went out, after the line end, escapes and hex, and a file's bytes too.
TEST_F(SendSectionTest, ShowSentShowsTheBytesThatWentOut)
{
    Open();
    Ui().cbAutoClean->setChecked(false);
    Find<QCheckBox>("cbShowSent")->click();
    ChooseLineEnd(TLineEnd::CR);
    SetEscapes(true);
    Ui().Memo2->setPlainText(QStringLiteral("a\\x42"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("aB\r"));
    ClickSendFile(WriteFile(QStringLiteral("piece.txt"), "xyz"));
    // A file's text goes out with the CR LF a file send ends with.
    EXPECT_EQ(FPty.ReadWhileRunning(5), QByteArray("xyz\r\n"));
    Ui().cbsendHex->setChecked(true);
    Ui().Memo2->setPlainText(QStringLiteral("41 42"));
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("AB"));
    EXPECT_TRUE(WaitFor([&] { return Ui().Memo1->PlainText() == QStringLiteral("aB\nxyz\nAB"); }))
        << Ui().Memo1->PlainText().toStdString();
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:0"));
}
