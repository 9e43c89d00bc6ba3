/*
 * Gathers received bytes in a window so that a match may span blocks, and fires rules until none
 * matches what is left. The limiter keeps the times of recent replies and refuses one too many.
 */
#include "app/replies/reply_matcher.h"

void TReplyMatcher::SetRules(std::vector<std::pair<int, TReplyPattern>> rules)
{
    FRules = std::move(rules);
}

std::vector<int> TReplyMatcher::Feed(QByteArrayView bytes)
{
    FWindow.append(bytes);
    if (FWindow.size() > Window)
        FWindow.remove(0, FWindow.size() - Window);
    std::vector<int> fired;
    for (;;) {
        int rule = -1;
        qsizetype end = 0;
        for (const auto& [place, pattern] : FRules) {
            const auto match = pattern.Find(FWindow, 0);
            // The strict comparison lets the earlier rule win when two matches end at the same
            // byte.
            if (match && (rule < 0 || match->second < end)) {
                rule = place;
                end = match->second;
            }
        }
        if (rule < 0)
            return fired;
        fired.push_back(rule);
        // Matches are never empty, so each round removes at least one byte and the loop ends.
        FWindow.remove(0, end);
    }
}

bool TReplyLimiter::Allow(TClock::time_point now)
{
    // A refused reply is not recorded, so it does not lengthen the wait.
    while (!FSent.empty() && now - FSent.front() >= std::chrono::seconds(1))
        FSent.pop_front();
    if (FSent.size() >= MaxReplies)
        return false;
    FSent.push_back(now);
    return true;
}
