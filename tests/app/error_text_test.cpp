/*
 * Checks when ErrorBoxText ends a message with a full stop: it goes by the last character, adding
 * one if its code is above 46, the full stop's own, and leaving the message alone if it is empty
 * or ends in a lower code.
 */
#include "app/files/error_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorBoxText, FullStopAfterCodesAbove46)
{
    // The slash, code 47, is the first to get a full stop, while the dash, 45, gets none.
    const std::pair<QString, QString> cases[] = {
        { QString(), QString() },
        { u"Permission denied"_qs, u"Permission denied."_qs },
        { u"Already ended."_qs, u"Already ended."_qs },
        { u"Open failed!"_qs, u"Open failed!"_qs },
        { u"Ends in a dash -"_qs, u"Ends in a dash -"_qs },
        { u"Ends in a comma,"_qs, u"Ends in a comma,"_qs },
        { u"(in brackets)"_qs, u"(in brackets)"_qs },
        { u"trailing space "_qs, u"trailing space "_qs },
        { u"path /"_qs, u"path /."_qs },
        { u"code 0"_qs, u"code 0."_qs },
        { u"Cannot open file \"/tmp/a\". Is a directory"_qs,
            u"Cannot open file \"/tmp/a\". Is a directory."_qs },
        { u"quoted \"name\""_qs, u"quoted \"name\""_qs },
        { u"\u00FCber"_qs, u"\u00FCber."_qs },
        { u"\u6587\u4EF6"_qs, u"\u6587\u4EF6."_qs },
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(message).toStdString(), shown.toStdString())
            << message.toStdString();
}

} // namespace
