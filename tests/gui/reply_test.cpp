// The "Replies" section through the real window over a pseudo-terminal: a login prompt answered
// once, patterns across blocks, the runaway limit, the editor's refusals and what is kept.

#include "window_fixture.h"

#include "app/replies/reply_controller.h"
#include "app/settings/window_settings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTableWidget>

namespace {

// Sends bytes from the far end of a pseudo-terminal and checks what the window's reply rules send
// back, show or report. Each test calls Start first, which builds the window with its settings
// object; the tests that exchange bytes then open FPty, set rules through the controller and click
// cbReplies. Rules set while that box is off answer nothing. FSettings is built on targets taken
// from the window, so it is released before the window is replaced or torn down.
class ReplyTest : public WindowTest {
protected:
    void TearDown() override
    {
        FSettings.reset();
        WindowTest::TearDown();
    }
    void Start()
    {
        // On a second call this lets go of the old window's targets before MakeWindow replaces
        // that window. The file path under FHome stays the same, so a second Start reads what the
        // first run kept.
        FSettings.reset();
        MakeWindow();
        FSettings = std::make_unique<TWindowSettings>(FWindow->SettingsTargets(),
            FHome.filePath(QStringLiteral("config/Vandrel.conf")), FSysfs.path());
        FSettings->Apply();
        Window().SetPanelShown(true);
    }
    TReplyController& Replies() { return Window().Replies(); }
    static TReplyRule Rule(TReplyRule::TKind kind, const char* pattern, const char* reply)
    {
        return { true, kind, QString::fromUtf8(pattern), QString::fromUtf8(reply) };
    }
    TPtyMaster FPty;
    std::unique_ptr<TWindowSettings> FSettings;
};

} // namespace

TEST_F(ReplyTest, ALoginPromptIsAnsweredOnceAndOnlyWhileSwitchedOn)
{
    Start();
    OpenPty(FPty);
    // The C++ literal holds a backslash and an r as two characters; turning them into a CR is left
    // to the reply, which is why six bytes are expected later.
    Replies().SetRules({ Rule(TReplyRule::TKind::Text, "login: ", "admin\\r") });
    FPty.Write("Welcome\r\nlogin: ");
    // "Welcome", CR LF and "login: " make 7 + 2 + 7 = 16 bytes. Waiting for all of them shows the
    // prompt had come in before the silence is checked.
    ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 16; }));
    EXPECT_EQ(UpToBarrier(FPty), QByteArray()); // off at first
    Find<QCheckBox>("cbReplies")->click();
    FPty.Write("Welcome\r\nlog");
    FPty.Write("in: "); // across blocks
    EXPECT_EQ(FPty.ReadWhileRunning(6), QByteArray("admin\r"));
    EXPECT_EQ(UpToBarrier(FPty), QByteArray()); // the match was used up
    FPty.Write("login: ");
    EXPECT_EQ(FPty.ReadWhileRunning(6), QByteArray("admin\r"));
}

// With "Show sent", the pane reads as the exchange went: the prompt, then its answer.
TEST_F(ReplyTest, AnEchoedReplyShowsAfterThePromptItAnswers)
{
    Start();
    OpenPty(FPty);
    Window().Receive().SetShowSent(true);
    Replies().SetRules({ Rule(TReplyRule::TKind::Text, "login: ", "admin\\r") });
    Find<QCheckBox>("cbReplies")->click();
    FPty.Write("login: ");
    EXPECT_EQ(FPty.ReadWhileRunning(6), QByteArray("admin\r"));
    // The echo can reach the pane later than the bytes reach the terminal, so wait for it before
    // checking the order.
    ASSERT_TRUE(WaitFor([&] { return Ui().Memo1->PlainText().contains(u"admin"); }));
    EXPECT_TRUE(Ui().Memo1->PlainText().startsWith(u"login: admin"))
        << Ui().Memo1->PlainText().toStdString();
}

// A reply must not wait for the read's quiet time, however long it is set; the time-outs in
// force before come back when the rules are switched off.
TEST_F(ReplyTest, AReplyGoesOutAtOnceHoweverLongTheReadsQuietTime)
{
    Start();
    // Set before the port opens and the rules go on, so that 600000 is the value that must be back
    // at the end.
    Window().Comm1().SetReadIntervalTimeout(600000);
    OpenPty(FPty);
    Replies().SetRules({ Rule(TReplyRule::TKind::Text, "login: ", "admin\\r") });
    Find<QCheckBox>("cbReplies")->click();
    FPty.Write("login: ");
    QByteArray got;
    EXPECT_TRUE(WaitFor([&] {
        got += FPty.ReadAvailable();
        return got == "admin\r";
    }));
    Find<QCheckBox>("cbReplies")->click();
    EXPECT_FALSE(Replies().On());
    EXPECT_EQ(Window().Comm1().ReadIntervalTimeout(), 600000u);
}

TEST_F(ReplyTest, RegexAndHexPatternsAnswerWithTokens)
{
    Start();
    OpenPty(FPty);
    // In "ready? 7" the space is taken by \s* and the 7 by \d. The token becomes the XOR of the
    // bytes before it: 0x67 ('g') ^ 0x6F ('o') = 0x08.
    Replies().SetRules({ Rule(TReplyRule::TKind::Regex, "ready\\?\\s*\\d", "go{xor}"),
        Rule(TReplyRule::TKind::Hex, "01 ?? 02", "\\x06") });
    Find<QCheckBox>("cbReplies")->click();
    FPty.Write("ready? 7");
    EXPECT_EQ(FPty.ReadWhileRunning(3), QByteArray("go\x08"));
    FPty.Write(QByteArray("\x01\xff", 2));
    FPty.Write(QByteArray("\x02", 1));
    EXPECT_EQ(FPty.ReadWhileRunning(1), QByteArray("\x06"));
}

TEST_F(ReplyTest, ARunawayIsStoppedAndSaidInTheStatusLine)
{
    Start();
    OpenPty(FPty);
    Replies().SetRules({ Rule(TReplyRule::TKind::Text, "?", "!") });
    Find<QCheckBox>("cbReplies")->click();
    FPty.Write(QByteArray(40, '?'));
    EXPECT_TRUE(WaitFor([&] { return !Replies().On(); }));
    EXPECT_FALSE(Find<QCheckBox>("cbReplies")->isChecked());
    EXPECT_EQ(Window().StatusText(),
        QStringLiteral(" STATUS: Replies switched off: more than 20 replies in one second"));
    // Forty matches came in but exactly 20 answers went out: the limit's worth, and none for the
    // rest.
    EXPECT_EQ(UpToBarrier(FPty), QByteArray(20, '!'));
}

TEST_F(ReplyTest, TheEditorRefusesABadRegexInTheEnginesWordsAndRulesAreKeptButSwitchedOff)
{
    Start();
    QTest::mouseClick(Find<QPushButton>("btnReplyAdd"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    // The click returns with the dialog still to be found, so poll until it exists and is visible;
    // the lambda leaves the pointer for the steps below.
    ASSERT_TRUE(WaitFor([&] {
        dialog = Window().findChild<QDialog*>(QStringLiteral("ReplyDialog"));
        return dialog && dialog->isVisible();
    }));
    auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("cmbReplyKind"));
    kind->setCurrentIndex(1);
    QTest::keyClicks(
        dialog->findChild<QLineEdit*>(QStringLiteral("edReplyPattern")), QStringLiteral("OK("));
    QTest::keyClicks(
        dialog->findChild<QLineEdit*>(QStringLiteral("edReplyText")), QStringLiteral("x"));
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // A refused pattern keeps the dialog open with its text, so the same fields can be corrected.
    // Offset 3 is the end of "OK(", where the parenthesis is still open.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblReplyProblem"))->text(),
        QStringLiteral("Pattern: missing closing parenthesis (at offset 3)"));
    auto* pattern = dialog->findChild<QLineEdit*>(QStringLiteral("edReplyPattern"));
    pattern->clear();
    QTest::keyClicks(pattern, QStringLiteral("OK\\r"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(
        WaitFor([&] { return !Window().findChild<QDialog*>(QStringLiteral("ReplyDialog")); }));
    auto* table = Find<QTableWidget>("twReplies");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("/OK\\r/"));

    // Switched on before the restart, so that finding it off afterwards shows the switch is not
    // carried over while the rule is.
    Find<QCheckBox>("cbReplies")->click();
    ASSERT_TRUE(Replies().On());
    Start(); // the next run
    ASSERT_EQ(Replies().Rules().size(), 1u);
    EXPECT_EQ(Replies().Rules()[0].Pattern, QStringLiteral("OK\\r"));
    EXPECT_FALSE(Replies().On());
    EXPECT_FALSE(Find<QCheckBox>("cbReplies")->isChecked());
}
