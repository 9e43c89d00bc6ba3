// Received bytes in the receive pane, and the counters.

#include "window_fixture.h"

#include "app/ports/port_events.h"
#include "app/receive/pane/receive_view.h"

#include <chrono>
#include <thread>

class ReceiveTest : public WindowTest {
protected:
    void Open()
    {
        MakeWindow();
        // The writer says once, as it starts, that it has nothing to send: a message that must
        // be out of the queue before a test counts on the queue holding only received data.
        Window().Comm1().OnSendDataEmpty = [this](TComm&) { ++FEmptyNotices; };
        OpenPty(FPty);
    }
    QString Pane() { return Ui().Memo1->PlainText(); }
    // Sends `bytes` and waits, without running the event loop, until the reader has posted them.
    void PostWithoutShowing(const QByteArray& bytes)
    {
        ASSERT_TRUE(
            WaitFor([&] { return FEmptyNotices > 0 && Window().Comm1().Handle().Pending() == 0; }));
        FPty.Write(bytes);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Window().Comm1().Handle().Pending() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(Window().Comm1().Handle().Pending(), 0u);
    }
    void ClickSwitch(const QString& after)
    {
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
        ASSERT_EQ(Ui().btnSwitch->text(), after);
    }

    TPtyMaster FPty;
    int FEmptyNotices = 0;
};

TEST_F(ReceiveTest, TextIsShownAndCounted)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("AB\r\nC\xC3\xA9", 7)));
    EXPECT_EQ(Pane(), QStringLiteral("AB\nC\u00E9"));
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:7"));
    EXPECT_EQ(Ui().Memo1->CaretPosition(), Ui().Memo1->TextLength());
}

TEST_F(ReceiveTest, HexDisplayAddsOneSpaceAfterEachBlock)
{
    Open();
    Ui().cbRecHex->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("AB\r\n")));
    EXPECT_EQ(Pane(), QStringLiteral("41 42 0D 0A "));
    // Each block gets its own trailing space; switching back leaves what is shown.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("\x01")));
    EXPECT_EQ(Pane(), QStringLiteral("41 42 0D 0A 01 "));
    Ui().cbRecHex->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("z")));
    EXPECT_EQ(Pane(), QStringLiteral("41 42 0D 0A 01 z"));
}

TEST_F(ReceiveTest, StoppedDisplayCountsButDoesNotShow)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "first"));
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    EXPECT_EQ(Ui().btnStopShow->text(), QStringLiteral("Continue to Show"));
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "hidden"));
    EXPECT_EQ(Pane(), QStringLiteral("first"));
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:11"));
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    EXPECT_EQ(Ui().btnStopShow->text(), QStringLiteral("Stop Show"));
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "!"));
    EXPECT_EQ(Pane(), QStringLiteral("first!"));
}

TEST_F(ReceiveTest, AutoClearEmptiesAPaneOfMoreThanFiftyRows)
{
    Open();
    // 50 rows: kept. One more row (a wrapped line counts once per row): emptied at the next
    // arrival, before that arrival is added.
    QByteArray fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "line\r\n";
    fifty.chop(2);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, fifty));
    ASSERT_EQ(Ui().Memo1->DisplayedRowCount(), 50);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "x"));
    EXPECT_TRUE(Pane().endsWith(QStringLiteral("linex")));
    // Make the last row wrap: still one line, but two rows.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray(400, 'w')));
    ASSERT_GT(Ui().Memo1->DisplayedRowCount(), 50);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "next"));
    EXPECT_EQ(Pane(), QStringLiteral("next"));
}

TEST_F(ReceiveTest, AutoClearRunsWhileStoppedAndNotWhenUnchecked)
{
    Open();
    QByteArray many;
    for (int i = 0; i < 60; ++i)
        many += "row\n";
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, many));
    Ui().cbAutoClean->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "kept"));
    EXPECT_TRUE(Pane().endsWith(QStringLiteral("row\nkept")));
    Ui().cbAutoClean->setChecked(true);
    QTest::mouseClick(Ui().btnStopShow, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "gone"));
    EXPECT_EQ(Pane(), QString());
}

TEST_F(ReceiveTest, ClearButtonsTouchOnlyTheirOwnThing)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "data"));
    QTest::mouseClick(Ui().Button5, Qt::LeftButton);
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:0"));
    EXPECT_EQ(Ui().edTx->text(), QStringLiteral("Tx:0"));
    EXPECT_EQ(Pane(), QStringLiteral("data"));
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "more"));
    QTest::mouseClick(Ui().Button6, Qt::LeftButton);
    EXPECT_EQ(Pane(), QString());
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:4"));
}

TEST_F(ReceiveTest, DataPostedBeforeCloseArrivesAfterIt)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(PostWithoutShowing("late"));
    Window().Port().Switch();
    EXPECT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
    ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 4; }));
    EXPECT_EQ(Pane(), QStringLiteral("late"));
}

TEST_F(ReceiveTest, ControlCharactersShowAsPictures)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, QByteArray("a\0b\x1b\x7f", 5)));
    EXPECT_EQ(Pane(), QStringLiteral("a\u2400b\u241B\u2421"));
}

// A session's received text ends with it: what the decoder holds when the port closes or hangs
// up is shown, and nothing of it joins the next session's first bytes.
TEST_F(ReceiveTest, CrAtCloseDoesNotSwallowTheNextSessionsLf)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "a\r"));
    ASSERT_NO_FATAL_FAILURE(ClickSwitch(QStringLiteral("Open COM")));
    ASSERT_NO_FATAL_FAILURE(ClickSwitch(QStringLiteral("Close COM")));
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\nb"));
    EXPECT_EQ(Pane(), QStringLiteral("a\n\nb"));
}

TEST_F(ReceiveTest, PartialCharacterAtCloseShowsAsReplacementAndJoinsNothing)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "x\xC3"));
    EXPECT_EQ(Pane(), QStringLiteral("x"));
    ASSERT_NO_FATAL_FAILURE(ClickSwitch(QStringLiteral("Open COM")));
    EXPECT_TRUE(WaitFor([&] { return Pane() == QStringLiteral("x\uFFFD"); }))
        << Pane().toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickSwitch(QStringLiteral("Close COM")));
    // Alone, the continuation byte fits no sequence.
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\xA9y"));
    EXPECT_EQ(Pane(), QStringLiteral("x\uFFFD\uFFFDy"));
    EXPECT_EQ(Ui().edRx->text(), QStringLiteral("Rx:4"));
}

TEST_F(ReceiveTest, HangUpShowsWhatTheDecoderHeldAndTheNextSessionStartsAfresh)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\r\xE2\x82"));
    FPty.Close();
    ASSERT_TRUE(WaitFor([&] { return Ui().btnSwitch->text() == QStringLiteral("Open COM"); }));
    EXPECT_TRUE(WaitFor([&] { return Pane() == QStringLiteral("\n\uFFFD\uFFFD"); }))
        << Pane().toStdString();
    TPtyMaster next;
    OpenPty(next);
    if (HasFatalFailure())
        return;
    next.Write("\xAC\n");
    ASSERT_TRUE(WaitFor([&] { return Window().Receive().RXNum() == 5; }));
    EXPECT_EQ(Pane(), QStringLiteral("\n\uFFFD\uFFFD\uFFFD\n"));
}

TEST_F(ReceiveTest, BlocksQueuedAtCloseAreShownBeforeWhatTheDecoderHeld)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(PostWithoutShowing("late\xC3"));
    Window().Port().Switch();
    ASSERT_EQ(Ui().btnSwitch->text(), QStringLiteral("Open COM"));
    EXPECT_TRUE(WaitFor([&] { return Pane() == QStringLiteral("late\uFFFD"); }))
        << Pane().toStdString();
}

TEST_F(ReceiveTest, OpenShowsWhatTheLastSessionLeftBeforeItsQueueWasLookedAt)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(PostWithoutShowing("\xF0\x9F"));
    Window().Port().Switch();
    // The closed session's block is shown, but its end is not yet seen when the port reopens.
    ASSERT_GT(Window().Events().Pump(), 0u);
    ASSERT_EQ(Window().Receive().RXNum(), 2);
    ASSERT_EQ(Pane(), QString());
    Window().Port().Switch();
    ASSERT_EQ(Ui().btnSwitch->text(), QStringLiteral("Close COM"));
    EXPECT_EQ(Pane(), QStringLiteral("\uFFFD\uFFFD"));
    ASSERT_NO_FATAL_FAILURE(Arrive(FPty, "\x98\x80"));
    EXPECT_EQ(Pane(), QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD"));
}
