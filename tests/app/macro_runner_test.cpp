// The macro runner: steps in order, waits for received text, timeouts, repeats and stopping.

#include "app/macros/macro_runner.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MacroRunnerTest : public ::testing::Test {
protected:
    // What the port was told, one line each: "send AT", "dtr 1", "rts 0", "break".
    QStringList FDone;
    bool FOpen = true;
    bool FBusy = false;
    TMacroRunner FRunner { TMacroPort {
        [this](const QByteArray& bytes) {
            if (FOpen)
                FDone << QStringLiteral("send ") + QString::fromLatin1(bytes);
            return FOpen;
        },
        [this] { return FBusy; },
        [this](bool on) { FDone << QStringLiteral("dtr %1").arg(int(on)); },
        [this](bool on) { FDone << QStringLiteral("rts %1").arg(int(on)); },
        [this] { FDone << QStringLiteral("break"); },
    } };
    QSignalSpy FEnded { &FRunner, &TMacroRunner::Ended };

    bool Start(const char* body)
    {
        const TTokenResult parsed = ParseSendTokens(QString::fromUtf8(body), false);
        EXPECT_TRUE(parsed.Ok()) << parsed.Error.toStdString();
        return FRunner.Start(QStringLiteral("M"), parsed.Plan);
    }
    // Waits for the macro's end and gives it.
    TMacroEnd WaitEnd()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !FEnded.isEmpty(); }, 10000));
        return FEnded.isEmpty() ? TMacroEnd {} : FEnded.takeFirst()[0].value<TMacroEnd>();
    }
};

} // namespace

TEST_F(MacroRunnerTest, RunsEveryStepInOrder)
{
    ASSERT_TRUE(Start("AT{delay 20}{dtr 1}{rts 0}{break}I"));
    EXPECT_EQ(FDone, QStringList { "send AT" }); // the pause comes before the rest
    EXPECT_EQ(WaitEnd().Kind, TMacroEnd::TKind::Done);
    EXPECT_EQ(FDone, (QStringList { "send AT", "dtr 1", "rts 0", "break", "send I" }));
    EXPECT_FALSE(FRunner.Running());
}

TEST_F(MacroRunnerTest, AWaitTakesTextFromBeforeItAndUsesUpWhatItMatched)
{
    ASSERT_TRUE(Start("A{wait /OK/ 10000}B{wait /READY/ 10000}C{wait /OK/ 10000}D"));
    EXPECT_EQ(FDone, QStringList { "send A" });
    FRunner.Received("O");
    FRunner.Received("K\r\nREA"); // across blocks
    EXPECT_EQ(FDone, (QStringList { "send A", "send B" }));
    FRunner.Received("DY\r\n");
    EXPECT_EQ(FDone, (QStringList { "send A", "send B", "send C" }));
    // The first OK is used up: the third wait needs one of its own.
    FRunner.Received(QByteArray("\xc3", 1));
    FRunner.Received("\xa9OK");
    EXPECT_EQ(WaitEnd().Kind, TMacroEnd::TKind::Done);
    EXPECT_EQ(FDone.last(), QStringLiteral("send D"));
}

TEST_F(MacroRunnerTest, AWaitThatTimesOutStopsTheMacroAndNamesTheStep)
{
    FRunner.Received("OK"); // before the start: not the macro's
    ASSERT_TRUE(Start("AT{delay 0}{wait /OK/ 30}ATI"));
    const TMacroEnd end = WaitEnd();
    EXPECT_EQ(end.Kind, TMacroEnd::TKind::TimedOut);
    EXPECT_EQ(end.Step, 3);
    EXPECT_EQ(
        MacroEndText(end), QStringLiteral(" STATUS: Macro \"M\": step 3 {wait /OK/ 30} timed out"));
    EXPECT_EQ(FDone, QStringList { "send AT" });
}

TEST_F(MacroRunnerTest, OneMacroAtATimeAndStopEndsItAtOnce)
{
    ASSERT_TRUE(Start("x{wait /never/ 100000}y"));
    EXPECT_TRUE(FRunner.Running());
    EXPECT_EQ(FRunner.RunningName(), QStringLiteral("M"));
    EXPECT_FALSE(Start("z"));
    FRunner.Stop();
    EXPECT_EQ(WaitEnd().Kind, TMacroEnd::TKind::Stopped);
    EXPECT_EQ(FDone, QStringList { "send x" });
    ASSERT_TRUE(Start("z"));
    EXPECT_EQ(WaitEnd().Kind, TMacroEnd::TKind::Done);
}

TEST_F(MacroRunnerTest, RepeatsRunTheBodyAgainOnlyOnceTheQueueHasTakenIt)
{
    ASSERT_TRUE(Start("{repeat 3}p"));
    EXPECT_EQ(WaitEnd().Kind, TMacroEnd::TKind::Done);
    EXPECT_EQ(FDone, (QStringList { "send p", "send p", "send p" }));

    FDone.clear();
    FBusy = true;
    ASSERT_TRUE(Start("{repeat 0}q"));
    // While the queue is busy, the second run waits; once it is free, runs follow until stopped.
    EXPECT_TRUE(QTest::qWaitFor([this] { return FDone.size() == 1; }, 10000));
    FBusy = false;
    EXPECT_TRUE(QTest::qWaitFor([this] { return FDone.size() >= 5; }, 10000));
    FRunner.Stop();
    EXPECT_EQ(WaitEnd().Kind, TMacroEnd::TKind::Stopped);
}

TEST_F(MacroRunnerTest, AClosedPortEndsTheMacro)
{
    FOpen = false;
    ASSERT_TRUE(Start("AT"));
    const TMacroEnd end = WaitEnd();
    EXPECT_EQ(end.Kind, TMacroEnd::TKind::PortClosed);
    EXPECT_EQ(
        MacroEndText(end), QStringLiteral(" STATUS: Macro \"M\" stopped: the port is closed"));
}
