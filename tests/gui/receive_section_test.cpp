// The "Receive" section: the continuous log, stamps in the pane, the echo of sent bytes and the
// pane's row bound, against the window over a pseudo-terminal.

#include "window_fixture.h"

#include "app/files/save_data.h"
#include "app/log/log_controller.h"
#include "app/receive/receive_section.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTime>

#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

// Pattern of one stamp with its closing space, 13 characters in all. It has no capture group of
// its own, so the patterns that insert it for %1 can number their groups freely.
const QString Stamp = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");

// The seed is fixed, so each run gets the same bytes and a failure can be repeated. The array may
// start uninitialized because the loop writes every byte.
QByteArray RandomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

// An unreadable file gives a marker text instead of nothing, so a comparison cannot take a missing
// file for an empty one.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True while this process holds the file open.
bool HeldOpen(const QString& path)
{
    // The links under /proc/self/fd name the resolved path, so the path asked about has to be
    // resolved too, or a symbolic link on the way to it would hide the match.
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

// Milliseconds since midnight of a stamp "hh:mm:ss.zzz ".
int StampMs(const QString& stamp)
{
    // The cut to 12 characters drops the closing space, which the format does not allow for.
    // "00:01:02.003 " gives 62003.
    return QTime::fromString(stamp.left(12), QStringLiteral("HH:mm:ss.zzz")).msecsSinceStartOfDay();
}

class ReceiveSectionTest : public WindowTest {
protected:
    void Make()
    {
        MakeWindow();
        Window().SetPanelShown(true);
        // Random bytes hold XON and XOFF, which the line discipline would take for itself.
        Window().Line().SetFlowControl(TFlowControl::None);
    }
    template <typename T> T* Control(const char* name)
    {
        return TFormControls::Find<T>(Window(), name);
    }
    // Clicks near the left edge at half height, where the indicator is, because the middle of a
    // wide box can lie beyond the part that reacts. It toggles, so a second call unticks, and it
    // fails if the click changed nothing.
    void Tick(const char* name)
    {
        auto* box = Control<QCheckBox>(name);
        const bool was = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_NE(box->isChecked(), was) << name;
    }
    // As the user types a number into a box of the section and leaves it.
    void Type(const char* name, int value)
    {
        auto* box = Control<QSpinBox>(name);
        box->setFocus();
        // The old number is selected so that the typed digits replace it instead of joining it.
        // Enter commits the value, and the check after it catches one that the box's range
        // refused.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Enter);
        ASSERT_EQ(box->value(), value) << name;
    }
    void Open() { ASSERT_NO_FATAL_FAILURE(OpenPty(FPty)); }
    // Sends `bytes` from the device, from a thread of its own, and waits until all are counted.
    void Arrive(const QByteArray& bytes)
    {
        // The target is taken relative to the count so far, so calls can follow one another. A
        // large write to a pseudo-terminal blocks until the other side reads, hence the thread:
        // this one stays in WaitFor meanwhile and joins the feeder only afterwards.
        const qint64 before = Window().Receive().RXNum();
        std::thread feeder([&] { FPty.Write(bytes); });
        const bool counted
            = WaitFor([&] { return Window().Receive().RXNum() >= before + bytes.size(); });
        feeder.join();
        ASSERT_TRUE(counted) << Window().Receive().RXNum() - before << " of " << bytes.size();
    }
    QString Pane() { return Ui().Memo1->PlainText(); }
    // The name a log gets by default under the fixture's starting clock, 31 December 2025 at
    // 23:59:07, in the folder COMRec of the test's home.
    QString DefaultLog() { return FHome.path() + QStringLiteral("/COMRec/Log-251231-235907.txt"); }

    TPtyMaster FPty;
};

TEST_F(ReceiveSectionTest, EverythingIsOffAtFirst)
{
    Make();
    EXPECT_FALSE(Window().Log().Logging());
    EXPECT_FALSE(Window().Receive().Timestamps());
    EXPECT_FALSE(Window().Receive().ShowSent());
    EXPECT_EQ(Window().Receive().PacketGapMs(), 20);
    EXPECT_EQ(Window().Receive().AutoClearRows(), 50);
    // Later tests type 10000 and 1 for the gap and 10 for the rows, which are just these limits. A
    // narrower range would make Type() fail there.
    EXPECT_EQ(Control<QSpinBox>("sePacketGap")->minimum(), 1);
    EXPECT_EQ(Control<QSpinBox>("sePacketGap")->maximum(), 10000);
    EXPECT_EQ(Control<QSpinBox>("seAutoClearRows")->minimum(), 10);
    EXPECT_EQ(Control<QSpinBox>("seAutoClearRows")->maximum(), 1000000);
    EXPECT_EQ(Window().Log().LogPath(), DefaultLog())
        << "the default name, from the window's clock";
    EXPECT_TRUE(Control<QLineEdit>("edLogPath")->isReadOnly());
}

// The log holds every byte as received, whatever the pane does meanwhile, up to a hang-up.
TEST_F(ReceiveSectionTest, LogEqualsWhatWasSentThroughAFloodStopShowHexClearAndAHangUp)
{
    Make();
    // With reconnecting off, the hang-up leaves the port closed for good, which is what the wait
    // for IsOpen() below relies on.
    Window().Port().SetReconnect(false);
    // The clock is moved on after the window was made, so a name taken when the box is ticked can
    // be told from the one taken at the start.
    FNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    ASSERT_NO_FATAL_FAILURE(Tick("cbLog"));
    const QString path = FHome.path() + QStringLiteral("/COMRec/Log-260102-030405.txt");
    EXPECT_EQ(Window().Log().LogPath(), path) << "ticking takes a fresh default name";
    ASSERT_NO_FATAL_FAILURE(Open());
    QByteArray sent;
    // Keeps a copy of all that is sent, in order, as the content the log must have in the end.
    const auto arrive = [&](const QByteArray& bytes) {
        sent += bytes;
        Arrive(bytes);
    };
    // Each part has its own seed, so a part that is swapped, repeated or left out shows up in the
    // final comparison.
    ASSERT_NO_FATAL_FAILURE(arrive(RandomBytes(512 * 1024, 1)));
    // The first press stops the pane and the second lets it go on, so the 64 KiB in between arrive
    // while nothing is shown.
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(arrive(RandomBytes(64 * 1024, 2)));
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    Ui().cbRecHex->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(arrive(RandomBytes(64 * 1024, 3)));
    QTest::mouseClick(Ui().Button6, Qt::LeftButton);
    Ui().cbAutoClean->setChecked(false);
    // The length is given because the text holds a zero byte, where a plain C string would end: 2
    // + 4 + 1 + 4 + 1 = 12.
    ASSERT_NO_FATAL_FAILURE(arrive(QByteArray("\r\nlast\0line\n", 12)));
    FPty.Close();
    ASSERT_TRUE(WaitFor([&] { return !Window().Comm1().IsOpen(); }));
    // The file is compared only once it has been let go, as bytes may be on their way to it until
    // then.
    ASSERT_TRUE(WaitFor([&] { return !HeldOpen(path); })) << "closed at the hang-up";
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both sides of a mismatch, some 640
    // KiB each.
    EXPECT_TRUE(FileBytes(path) == sent);
    EXPECT_EQ(Window().Receive().RXNum(), sent.size());
    EXPECT_TRUE(Window().Log().Logging()) << "logging goes on at the next opening";
}

TEST_F(ReceiveSectionTest, AnExistingLogIsAppendedToAndAChosenFileIsKept)
{
    Make();
    const QString path = FHome.filePath(QStringLiteral("mine.log"));
    {
        // The inner block closes the file, and so writes it out, before the window gets to know
        // its path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("before\n");
    }
    FDialogs.NextSaveFile = path;
    QTest::mouseClick(Control<QPushButton>("btnLogPath"), Qt::LeftButton);
    // The dialog starts from the path in force, here still the default name.
    EXPECT_EQ(FDialogs.LastSaveStart, DefaultLog());
    EXPECT_EQ(Window().Log().LogPath(), path);
    EXPECT_EQ(Window().Log().ChosenLogPath(), path);
    ASSERT_NO_FATAL_FAILURE(Tick("cbLog"));
    EXPECT_EQ(Window().Log().LogPath(), path) << "a chosen file is kept when the box is ticked";
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive("one"));
    EXPECT_TRUE(HeldOpen(path));
    // The button closes the open port here and opens it again below. The log follows it both
    // times, and the second opening must append to what the first one wrote.
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !HeldOpen(path); })) << "closed at Close COM";
    EXPECT_EQ(FileBytes(path), "before\none");
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(Arrive("two"));
    EXPECT_TRUE(FDialogs.Boxes.empty());
    // At exit, what is buffered is written before the window goes.
    FControls.reset();
    FWindow.reset();
    EXPECT_FALSE(HeldOpen(path));
    // No wait is needed here, unlike after Close COM: once the window is destroyed, "two" must
    // already be in the file. The text also shows that nothing is put between two sessions.
    EXPECT_EQ(FileBytes(path), "before\nonetwo");
}

// The full device and a folder that is not there: the status line says so, logging stops and
// the pane and the counter go on.
TEST_F(ReceiveSectionTest, AFailingLogSaysSoOnceAndReceptionGoesOn)
{
    // Three ways to fail: /dev/full can be opened but refuses each write, the missing folder fails
    // at opening, and a named pipe has no reader.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        { QStringLiteral("/dev/full"), QStringLiteral("No space left on device") },
        { FHome.filePath(QStringLiteral("gone/deeper/log.txt")),
            QStringLiteral("No such file or directory") },
        { FHome.filePath(QStringLiteral("pipe")),
            QStringLiteral("no program is reading that pipe") },
    };
    // Opening a pipe for writing normally blocks until someone reads it, so this case would hang
    // the log if it were opened like a plain file.
    ASSERT_EQ(::mkfifo(FHome.filePath(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Make();
        Ui().cbAutoClean->setChecked(false);
        ASSERT_NO_FATAL_FAILURE(Open());
        Window().Log().SetLogPath(c.path);
        // A folder that is not there fails at once; the full device at the first write.
        auto* box = Control<QCheckBox>("cbLog");
        // Clicked directly and not through Tick(), which demands that the box has changed: a log
        // that fails at once may have unticked it again by then.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_NO_FATAL_FAILURE(Arrive("abc"));
        // Both parts go into one arg() call, so a '%' in the path cannot be taken for a place
        // marker.
        const QString said = QStringLiteral(" STATUS: Logging stopped: could not write %1: %2")
                                 .arg(c.path, c.reason);
        ASSERT_TRUE(WaitFor([&] { return Window().StatusText() == said; }))
            << Window().StatusText().toStdString();
        EXPECT_FALSE(Window().Log().Logging());
        // A second arrival after the failure shows that reception did not stop with the log: 3 + 3
        // bytes give "abcdef" and Rx:6.
        ASSERT_NO_FATAL_FAILURE(Arrive("def"));
        EXPECT_EQ(Pane(), QStringLiteral("abcdef"));
        EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:6"));
        EXPECT_TRUE(FDialogs.Boxes.empty()) << "the status line says it, no box";
        // Called by hand so that the next turn can make its own window. The framework calls it
        // once more after the last turn.
        TearDown();
    }
}

TEST_F(ReceiveSectionTest, TextLinesStartWithTheTimeTheyWereReadAndSaveKeepsThem)
{
    Make();
    Ui().cbAutoClean->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(Tick("cbTimestamps"));
    ASSERT_NO_FATAL_FAILURE(Open());
    const int before = QTime::currentTime().msecsSinceStartOfDay();
    // The pieces cut the second line in its middle and then between its CR and LF. The pair must
    // still end one line only, while the lone CR after "three" ends a line by itself, so four
    // stamped lines are expected.
    ASSERT_NO_FATAL_FAILURE(Arrive("one\r\ntw"));
    ASSERT_NO_FATAL_FAILURE(Arrive("o\r"));
    ASSERT_NO_FATAL_FAILURE(Arrive("\nthree\rfour\n"));
    const int after = QTime::currentTime().msecsSinceStartOfDay();
    // arg() fills in every %1, so the pattern has four groups, one for the stamp of each line, and
    // they are numbered 1 to 4.
    const QRegularExpression shape(
        QStringLiteral("^(%1)one\\n(%1)two\\n(%1)three\\n(%1)four\\n$").arg(Stamp));
    const QRegularExpressionMatch match = shape.match(Pane());
    ASSERT_TRUE(match.hasMatch()) << Pane().toStdString();
    for (int i = 1; i <= 4; ++i) {
        const int at = StampMs(match.captured(i));
        if (after >= before) { // not across midnight
            EXPECT_TRUE(at >= before && at <= after) << match.captured(i).toStdString();
        }
    }

    QTest::mouseClick(Ui().Button8, Qt::LeftButton);
    // The name of the saved file comes from the fixture's clock, while the stamps in it are real
    // time. Its CR LF line ends are turned back into '\n' to compare it with the pane.
    QString saved = QString::fromUtf8(
        FileBytes(FHome.path() + QStringLiteral("/COMRec/Rec") + SaveStamp(FNow) + ".txt"));
    saved.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(saved, Pane());

    // The second tick turns stamps off. "plain" must then follow the line end directly, with no
    // stamp between them.
    ASSERT_NO_FATAL_FAILURE(Tick("cbTimestamps"));
    ASSERT_NO_FATAL_FAILURE(Arrive("plain\n"));
    EXPECT_TRUE(Pane().endsWith(QStringLiteral("four\nplain\n")));
}

TEST_F(ReceiveSectionTest, HexPacketsStartAStampedRowAfterAGap)
{
    Make();
    Ui().cbAutoClean->setChecked(false);
    Ui().cbRecHex->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(Tick("cbTimestamps"));
    // Ten seconds is far more than passes between the two arrivals, even on a slow machine, so
    // "AB" and "CD" must share one row and one stamp.
    ASSERT_NO_FATAL_FAILURE(Type("sePacketGap", 10000));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive("AB"));
    ASSERT_NO_FATAL_FAILURE(Arrive("CD"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1(41 42 43 44 )$").arg(Stamp))
                    .match(Pane())
                    .hasMatch())
        << Pane().toStdString();
    // The gap shrinks to 1 ms, so the pause of 20 ms ends the packet and "E", 45 in hex, starts a
    // second stamped row.
    ASSERT_NO_FATAL_FAILURE(Type("sePacketGap", 1));
    QTest::qWait(20); // a pause longer than the gap
    ASSERT_NO_FATAL_FAILURE(Arrive("E"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1(41 42 43 44 )\\n%1(45 )$").arg(Stamp))
                    .match(Pane())
                    .hasMatch())
        << Pane().toStdString();
}

TEST_F(ReceiveSectionTest, TheLogTakesTheSameStampsAsThePane)
{
    Make();
    Ui().cbAutoClean->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(Tick("cbTimestamps"));
    ASSERT_NO_FATAL_FAILURE(Tick("cbLog"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Arrive("one\r\ntwo\r\n"));
    // Closing the port makes the log write out what it still holds, which the wait below needs.
    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    const QString pane = Pane();
    QString logged;
    ASSERT_TRUE(WaitFor([&] {
        logged = QString::fromLatin1(FileBytes(DefaultLog()));
        // The two line ends take two bytes each in the log and one character each in the pane, so
        // the log is longer by 2. Latin-1 turns each byte into one character, which makes the
        // sizes comparable.
        return logged.size() == pane.size() + 2;
    })) << logged.toStdString();
    // The pane shows one '\n' for each CR LF the log keeps.
    EXPECT_EQ(QString(logged).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), pane);
}

// A log that cannot be opened when the port opens is said after "Opened", and stays said.
TEST_F(ReceiveSectionTest, ALogThatCannotBeOpenedAtOpeningIsSaidAfterOpened)
{
    Make();
    Window().Log().SetLogPath(FHome.path()); // a folder
    ASSERT_NO_FATAL_FAILURE(Tick("cbLog"));
    // The log fails while the port is opening, so two messages compete for the status line. The
    // test wants the failure to be the one left standing, also after bytes arrive.
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString said = QStringLiteral(" STATUS: Logging stopped: could not write %1: %2")
                             .arg(FHome.path(), QStringLiteral("Is a directory"));
    ASSERT_TRUE(WaitFor([&] { return Window().StatusText() == said; }))
        << Window().StatusText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Arrive("abc"));
    EXPECT_EQ(Window().StatusText(), said);
    EXPECT_FALSE(Window().Log().Logging());
}

// Sends are handed over in pieces (a byte at a time when paced, 64 KiB cuts otherwise); the echo
// is the text whatever the cut.
TEST_F(ReceiveSectionTest, TheEchoOfATextCutAnywhereIsTheText)
{
    Make();
    Ui().cbAutoClean->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(Tick("cbShowSent"));
    ASSERT_NO_FATAL_FAILURE(Open());
    // Characters of 1, 2, 3 and 4 bytes together with CR LF, a CR before a CR LF and a lone LF.
    // That is 17 bytes, so a cut can fall inside each character and each line end.
    const QByteArray text = "a\r\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\r\nz\n";
    // CR LF is replaced before the lone CR. The other way round, each pair would become two line
    // ends.
    const QString shown = QString::fromUtf8(text)
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                              .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Text display and terminal mode share the one decoder of the session's sends.
    for (const bool terminal : { false, true }) {
        Window().Receive().SetTerminal(terminal);
        // The cuts run from 0 to 17, both ends included, so an empty first piece and an empty
        // second piece are tried too: 18 cuts for each display.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "terminal " << terminal << ", cut " << cut);
            // The pane is emptied before each cut, since the comparison is with the whole of its
            // text.
            QTest::mouseClick(Ui().Button6, Qt::LeftButton);
            Window().Receive().EchoSent(QByteArrayView(text).first(cut));
            Window().Receive().EchoSent(QByteArrayView(text).sliced(cut));
            EXPECT_EQ(Pane(), shown);
        }
    }
    // A character cut when the display changes is still echoed whole.
    QTest::mouseClick(Ui().Button6, Qt::LeftButton);
    Window().Receive().SetTerminal(false);
    // E2 82 are the first two of the three bytes of the euro sign and AC is the last. The decoder
    // has to keep them across the change of display.
    Window().Receive().EchoSent(QByteArrayView("\xE2\x82"));
    Window().Receive().SetTerminal(true);
    Window().Receive().EchoSent(QByteArrayView("\xAC!"));
    EXPECT_EQ(Pane(), QStringLiteral("\u20AC!"));
}

TEST_F(ReceiveSectionTest, SentBytesShowInTheirColourAndAreNeitherCountedNorLogged)
{
    Make();
    Ui().cbAutoClean->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(Tick("cbLog"));
    ASSERT_NO_FATAL_FAILURE(Open());
    Window().Receive().EchoSent("hidden");
    EXPECT_EQ(Pane(), QString()) << "off by default";
    ASSERT_NO_FATAL_FAILURE(Tick("cbShowSent"));
    ASSERT_NO_FATAL_FAILURE(Arrive("in:"));
    Window().Receive().EchoSent("AT\r");
    ASSERT_NO_FATAL_FAILURE(Arrive("OK"));
    EXPECT_EQ(Pane(), QStringLiteral("in:AT\nOK"));
    using TSpans = std::vector<std::pair<qsizetype, qsizetype>>;
    // Marks are pairs of start and end, the end not included. After "in:" the sent CR is shown as
    // a line end, so "AT\n" takes positions 3 to 5 and the mark is { 3, 6 }.
    EXPECT_EQ(Ui().Memo1->SentMarks(), (TSpans { { 3, 6 } }));
    // Only "in:" and "OK" were received, 3 + 2 bytes.
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:5"));

    Ui().cbRecHex->setChecked(true);
    // Shown in hex as "01 FF ", 6 characters after the 8 already there, which gives the second
    // mark { 8, 14 }.
    Window().Receive().EchoSent(QByteArray("\x01\xFF", 2));
    EXPECT_EQ(Pane(), QStringLiteral("in:AT\nOK01 FF "));
    EXPECT_EQ(Ui().Memo1->SentMarks(), (TSpans { { 3, 6 }, { 8, 14 } }));

    // Painted in the sent colour, and only the sent characters.
    Ui().Memo1->repaint();
    const QImage image = Ui().Memo1->viewport()->grab().toImage();
    const QColor sent = QColor::fromRgb(TReceiveView::SentRgb);
    // Counts the pixels in the sent colour whose nearest text position lies between `from` and
    // `to`, both included. Black, white and the greys between them have equal red and blue, so
    // they never pass the test on the difference.
    const auto sentPixelsIn = [&](qsizetype from, qsizetype to) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed text: any pixel leaning clearly to the sent colour's blue.
                if (c.blue() - c.red() > (sent.blue() - sent.red()) / 3) {
                    const qsizetype pos = Ui().Memo1->PositionAt(QPoint(x, y));
                    count += pos >= from && pos <= to;
                }
            }
        return count;
    };
    EXPECT_GT(sentPixelsIn(3, 6), 0);
    EXPECT_EQ(sentPixelsIn(0, 2), 0) << "received text stays black";

    QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    // The echoes must be absent from the log: it holds the received bytes only, joined together.
    ASSERT_TRUE(WaitFor([&] { return FileBytes(DefaultLog()) == "in:OK"; }))
        << FileBytes(DefaultLog()).toStdString();
}

TEST_F(ReceiveSectionTest, AutoClearHonoursTheRowsChosen)
{
    // The pane is cleared when it shows more rows than allowed: 11 rows exceed 10 but not 11, and
    // 50 is the default.
    const struct {
        int rows;
        bool cleared;
    } cases[] = { { 10, true }, { 11, false }, { 50, false } };
    QByteArray eleven;
    for (int i = 1; i <= 11; ++i)
        eleven += QByteArray::number(i) + '\n';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Make();
        // The default is left untouched, so the last case also tests the value a new window starts
        // with.
        if (c.rows != 50) {
            ASSERT_NO_FATAL_FAILURE(Type("seAutoClearRows", c.rows));
        }
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(Arrive(eleven));
        // All 11 rows are still there even with a limit of 10: the rows that pass the limit stay
        // until more arrives.
        ASSERT_EQ(Ui().Memo1->DisplayedRowCount(), 11);
        // The next byte sets off the clearing, which comes before the byte is added, so a cleared
        // pane shows "x" and not nothing.
        ASSERT_NO_FATAL_FAILURE(Arrive("x"));
        EXPECT_EQ(Pane(), c.cleared ? QStringLiteral("x") : QString::fromLatin1(eleven + "x"));
        TearDown();
    }
}

} // namespace
