// The send history: what is kept, its file, and stepping through it.

#include "app/send/history/send_history.h"

#include <gtest/gtest.h>

// Add tells whether the entry was kept. Only the newest entry is compared for a repeat, by text
// and hex mode together, and empty or too long texts are refused.
TEST(SendHistory, KeepsTheNewestThousandWithoutRepeatingTheLast)
{
    TSendHistory history;
    EXPECT_TRUE(history.Add({ "AT", false }));
    EXPECT_FALSE(history.Add({ "AT", false }));
    EXPECT_TRUE(history.Add({ "AT", true })); // the same text in hex is another entry
    EXPECT_TRUE(history.Add({ "AT", false })); // equal to an older one, not to the newest
    EXPECT_FALSE(history.Add({ "", false }));
    // Past the bound a text is not kept, so the file stays small.
    EXPECT_FALSE(history.Add({ QString(TSendHistory::MaxEntryChars + 1, u'x'), false }));
    EXPECT_TRUE(history.Add({ QString(TSendHistory::MaxEntryChars, u'x'), false }));
    history.Add({ "AT", false });
    // Kept so far: AT, AT in hex, AT again, the text of exactly MaxEntryChars, and the last AT.
    EXPECT_EQ(history.Entries().size(), 5u);

    // With the five from before, 1205 entries were added. The oldest 205 go, which are those five
    // and the numbers 0 to 199, so 200 is now in front.
    for (int i = 0; i < 1200; ++i)
        history.Add({ QString::number(i), false });
    ASSERT_EQ(history.Entries().size(), 1000u);
    EXPECT_EQ(history.Entries().front().Text, QStringLiteral("200"));
    EXPECT_EQ(history.Entries().back().Text, QStringLiteral("1199"));
}

// Each entry takes one line, so line breaks within a text are written as \n and \r and a backslash
// is doubled. Without the doubling, a typed backslash and n would come back as a line break.
TEST(SendHistory, TheFileKeepsEveryCharacterAndHexMode)
{
    TSendHistory history;
    const THistoryEntry entries[] = {
        { "plain", false },
        { "01 03 {crc16modbus}", true },
        { "two\nlines\rand \\x41 \\\\ \\n typed", false },
        { QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"), false },
    };
    for (const auto& entry : entries)
        history.Add(entry);
    const QByteArray file = history.FileText();
    EXPECT_TRUE(file.startsWith("T plain\nH 01 03 {crc16modbus}\nT two\\nlines\\rand \\\\x41"));
    // Four real line breaks for four entries: the break inside the third text must not add a
    // fifth.
    EXPECT_EQ(file.count('\n'), 4);
    const TSendHistory read = TSendHistory::FromFileText(file);
    EXPECT_EQ(read.Entries(), history.Entries());
}

TEST(SendHistory, LinesNotUnderstoodAreSkippedAndTheRestKept)
{
    // Skipped are an unknown first letter, a missing space after it, an unknown escape, a
    // backslash with nothing after it, a blank line and an entry without text. The CR before the
    // first line break is not part of "one".
    const TSendHistory read = TSendHistory::FromFileText("T one\r\n"
                                                         "X two\n"
                                                         "Tthree\n"
                                                         "T bad \\q escape\n"
                                                         "T trailing \\\n"
                                                         "\n"
                                                         "H 0D 0A\n"
                                                         "T \n"
                                                         "T last");
    // A last line without its line break still counts.
    ASSERT_EQ(read.Entries().size(), 3u);
    EXPECT_EQ(read.Entries()[0], (THistoryEntry { "one", false }));
    EXPECT_EQ(read.Entries()[1], (THistoryEntry { "0D 0A", true }));
    EXPECT_EQ(read.Entries()[2], (THistoryEntry { "last", false }));
}

// The first Older call stores the typed entry, and stepping forward past the newest entry gives it
// back. The entry passed to later Older calls is not used, which is why they can pass {}.
TEST(SendHistory, CursorStepsBackAndForwardToTheTypedText)
{
    TSendHistory history;
    history.Add({ "first", false });
    history.Add({ "41 42", true });
    TSendHistoryCursor cursor;
    const THistoryEntry typed { "draft", false };
    EXPECT_EQ(cursor.Newer(history), std::nullopt); // not stepping yet
    EXPECT_EQ(cursor.Older(history, typed), (THistoryEntry { "41 42", true }));
    EXPECT_EQ(cursor.Older(history, {}), (THistoryEntry { "first", false }));
    EXPECT_EQ(cursor.Older(history, {}), std::nullopt); // the oldest stays shown
    EXPECT_EQ(cursor.Newer(history), (THistoryEntry { "41 42", true }));
    EXPECT_EQ(cursor.Newer(history), typed);
    // Giving back the typed text ended the stepping, so there is nothing newer.
    EXPECT_EQ(cursor.Newer(history), std::nullopt);

    EXPECT_EQ(cursor.Older(history, typed), (THistoryEntry { "41 42", true }));
    // After Reset the next Older starts at the newest entry again; without it, this step would go
    // on to "first".
    cursor.Reset();
    EXPECT_EQ(cursor.Older(history, { "other", false }), (THistoryEntry { "41 42", true }));
    TSendHistoryCursor none;
    EXPECT_EQ(none.Older(TSendHistory(), typed), std::nullopt);
}
