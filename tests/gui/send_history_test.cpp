// The send box's history through the real window over a pseudo-terminal: what goes in, Ctrl+Up
// and Ctrl+Down, the Ctrl+R list, "Clear history" and the file it is kept in between runs.

#include "window_fixture.h"

#include "app/send/history/history_controller.h"
#include "app/settings/window_settings.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>

namespace {

// Sends text from the box to a pseudo-terminal and checks which entries the history gains, how
// keys bring them back and what a later run still has. Send sets the Hex box and the text, then
// sends by button or Alt+S; Shown and Texts read back the box and the stored entries. Tests of
// keys and the list use MakeWindow alone, while StartRemembering adds the settings object that
// ties the window to files under FHome. Calling it again plays the next run, and the old settings
// object must go before its window does.
class SendHistoryTest : public WindowTest {
protected:
    void TearDown() override
    {
        FSettings.reset();
        WindowTest::TearDown();
    }
    QString ConfigFile() const { return FHome.filePath(QStringLiteral("config/Vandrel.conf")); }
    QString HistoryFile() const
    {
        return FHome.filePath(QStringLiteral("config/send-history.txt"));
    }
    // The window as the program makes it, its settings and history beside them.
    void StartRemembering()
    {
        FSettings.reset();
        MakeWindow();
        FSettings = std::make_unique<TWindowSettings>(
            FWindow->SettingsTargets(), ConfigFile(), FSysfs.path());
        FSettings->Apply();
    }
    // Types `text` in the box with Hex as given and sends it by the button, or by Alt+S.
    void Send(const QString& text, bool hex, bool altS = false)
    {
        // click() toggles, so it is used only when the box differs from the mode wanted.
        if (Ui().cbsendHex->isChecked() != hex)
            Ui().cbsendHex->click();
        Ui().Memo2->setPlainText(text);
        if (altS)
            QTest::keyClick(Ui().Memo2, Qt::Key_S, Qt::AltModifier);
        else
            QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    }
    void CtrlKey(Qt::Key key) { QTest::keyClick(Ui().Memo2, key, Qt::ControlModifier); }
    THistoryEntry Shown() { return { Ui().Memo2->toPlainText(), Ui().cbsendHex->isChecked() }; }
    QStringList Texts()
    {
        QStringList texts;
        // Entries come oldest first, so the expected lists below read in the order of sending.
        for (const THistoryEntry& entry : Window().History().History().Entries())
            texts << entry.Text;
        return texts;
    }
    // Searches the visible top-level windows, since the history list opens outside the main
    // window's widget tree. A null result therefore also means that the popup has closed, which
    // the tests wait for.
    template <typename T> static T* Popup(const char* name)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->isVisible() ? top->findChild<T*>(QLatin1String(name)) : nullptr)
                return found;
        return nullptr;
    }

    TPtyMaster FPty;
    std::unique_ptr<TWindowSettings> FSettings;
};

} // namespace

TEST_F(SendHistoryTest, SendsFromTheBoxGoInAndCtrlUpDownRestoreTextAndHexMode)
{
    MakeWindow();
    OpenPty(FPty);
    Send(QStringLiteral("AT+GMR"), false);
    EXPECT_EQ(FPty.ReadWhileRunning(6), QByteArray("AT+GMR"));
    Send(QStringLiteral("41 42"), true, true);
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("AB"));
    Send(QStringLiteral("41 42"), true); // the same as the last: not again
    EXPECT_EQ(FPty.ReadWhileRunning(2), QByteArray("AB"));
    EXPECT_EQ(Texts(), (QStringList { "AT+GMR", "41 42" }));

    // The draft is text while the newest entry is hex, so each step through the history has to
    // restore the mode along with the text.
    Ui().cbsendHex->click(); // back to text, with a draft in the box
    Ui().Memo2->setPlainText(QStringLiteral("draft"));
    CtrlKey(Qt::Key_Up);
    EXPECT_EQ(Shown(), (THistoryEntry { "41 42", true }));
    CtrlKey(Qt::Key_Up);
    EXPECT_EQ(Shown(), (THistoryEntry { "AT+GMR", false }));
    CtrlKey(Qt::Key_Up); // the oldest stays
    EXPECT_EQ(Shown(), (THistoryEntry { "AT+GMR", false }));
    CtrlKey(Qt::Key_Down);
    EXPECT_EQ(Shown(), (THistoryEntry { "41 42", true }));
    CtrlKey(Qt::Key_Down);
    EXPECT_EQ(Shown(), (THistoryEntry { "draft", false }));
    // A recalled entry sends as it was sent.
    CtrlKey(Qt::Key_Up);
    CtrlKey(Qt::Key_Up);
    // Clicked directly instead of through Send, which would set the text and mode itself and hide
    // a wrong recall.
    QTest::mouseClick(Ui().btnSend, Qt::LeftButton);
    EXPECT_EQ(FPty.ReadWhileRunning(6), QByteArray("AT+GMR"));
}

TEST_F(SendHistoryTest, AnAutoSendRunGoesInOnceNotAtEachTick)
{
    MakeWindow();
    OpenPty(FPty);
    Ui().SpinEdit1->SetValue(20);
    Ui().Memo2->setPlainText(QStringLiteral("ping"));
    Ui().cbAutoSend->click();
    // Twelve bytes are three ticks of "ping", enough to show that later ticks add no entries.
    EXPECT_EQ(FPty.ReadWhileRunning(12), QByteArray("pingpingping"));
    Ui().cbAutoSend->click();
    EXPECT_EQ(Texts(), QStringList { "ping" });
    // An entry equal to the last one is not added again, so something else must come between the
    // two runs for the second "ping" to count.
    Send(QStringLiteral("other"), false);
    Ui().Memo2->setPlainText(QStringLiteral("ping"));
    Ui().cbAutoSend->click(); // a new run starts with a send of its own
    EXPECT_TRUE(WaitFor([&] { return Texts().size() == 3; }));
    Ui().cbAutoSend->click();
    EXPECT_EQ(Texts(), (QStringList { "ping", "other", "ping" }));
}

TEST_F(SendHistoryTest, CtrlRNarrowsNewestFirstEnterRecallsEscapeCloses)
{
    MakeWindow();
    OpenPty(FPty);
    for (const char* text : { "AT+RST", "reboot", "AT+GMR", "at+cwlap" })
        Send(QString::fromLatin1(text), false);
    Send(QStringLiteral("0D 0A"), true);
    // The four texts have 6 + 6 + 6 + 8 = 26 bytes and the hex entry 2, so 28 bytes mean that all
    // five sends went out.
    EXPECT_EQ(FPty.ReadWhileRunning(28).size(), 28);
    Ui().Memo2->setPlainText(QStringLiteral("draft"));

    CtrlKey(Qt::Key_R);
    auto* filter = Popup<QLineEdit>("edHistoryFilter");
    ASSERT_NE(filter, nullptr);
    auto* list = Popup<QListWidget>("lbHistory");
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("[hex] 0D 0A"));
    // The filter ignores case: "at+" keeps at+cwlap, AT+GMR and AT+RST, and drops "reboot" and the
    // hex entry.
    QTest::keyClicks(filter, QStringLiteral("at+"));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("at+cwlap"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("AT+RST"));
    // The keys go to the filter field, yet Down moves the list's selection from at+cwlap to
    // AT+GMR, the second row.
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([] { return Popup<QLineEdit>("edHistoryFilter") == nullptr; }));
    EXPECT_EQ(Shown(), (THistoryEntry { "AT+GMR", false }));

    CtrlKey(Qt::Key_R);
    filter = Popup<QLineEdit>("edHistoryFilter");
    ASSERT_NE(filter, nullptr);
    // This filter points at the hex entry, so if Escape recalled anything the box would no longer
    // hold AT+GMR.
    QTest::keyClicks(filter, QStringLiteral("0a"));
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([] { return Popup<QLineEdit>("edHistoryFilter") == nullptr; }));
    EXPECT_EQ(Shown(), (THistoryEntry { "AT+GMR", false }));
}

TEST_F(SendHistoryTest, KeptInAFileBesideTheSettingsAndClearedFromTheMenu)
{
    StartRemembering();
    OpenPty(FPty);
    Send(QStringLiteral("one\ntwo"), false);
    Send(QStringLiteral("FF 00"), true);
    // The line feed goes out as CR LF, so "one\ntwo" is 8 bytes; with the 2 hex bytes that makes
    // 10.
    EXPECT_EQ(FPty.ReadWhileRunning(10).size(), 10);
    // The file may appear after the sends, so wait for it before starting the next run.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(HistoryFile()); }));

    StartRemembering(); // the next run
    EXPECT_EQ(Texts(), (QStringList { "one\ntwo", "FF 00" }));
    // Hex is off before the first recall, so the FF 00 entry has to switch it on itself.
    if (Ui().cbsendHex->isChecked())
        Ui().cbsendHex->click();
    CtrlKey(Qt::Key_Up);
    EXPECT_EQ(Shown(), (THistoryEntry { "FF 00", true }));
    CtrlKey(Qt::Key_Up);
    EXPECT_EQ(Shown(), (THistoryEntry { "one\ntwo", false }));

    QContextMenuEvent click(
        QContextMenuEvent::Mouse, QPoint(5, 5), Ui().Memo2->viewport()->mapToGlobal(QPoint(5, 5)));
    // The menu must still be open when sendEvent returns, because the search below looks for a
    // visible one.
    QApplication::sendEvent(Ui().Memo2->viewport(), &click);
    auto* clear = []() -> QAction* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                return menu->findChild<QAction*>(QStringLiteral("actClearHistory"));
        return nullptr;
    }();
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(Texts().isEmpty());
    // A further run checks that the clearing reached the kept file and not just the entries in
    // memory.
    StartRemembering();
    EXPECT_TRUE(Texts().isEmpty());
}
