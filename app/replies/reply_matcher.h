#pragma once

// Finds the reply rules' patterns in the received stream, across the blocks it arrives in,
// within the newest Window bytes. A match fires its rule once and uses up the bytes up to its
// end; when several rules match, the match that ends first fires first.

#include "app/replies/reply_rule.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

class TReplyMatcher {
public:
    static constexpr qsizetype Window = 4096;

    // The rules to look for, each with its place in the table.
    void SetRules(std::vector<std::pair<int, TReplyPattern>> rules);
    // Adds received bytes; gives the places of the rules that fired, in the order they fired.
    std::vector<int> Feed(QByteArrayView bytes);
    void Clear() { FWindow.clear(); }

private:
    std::vector<std::pair<int, TReplyPattern>> FRules;
    QByteArray FWindow;
};

// The runaway limit: more than MaxReplies replies within one second.
class TReplyLimiter {
public:
    static constexpr size_t MaxReplies = 20;
    using TClock = std::chrono::steady_clock;

    // Counts a reply sent at `now`; false when it is one too many.
    bool Allow(TClock::time_point now);
    void Clear() { FSent.clear(); }

private:
    std::deque<TClock::time_point> FSent; // the last MaxReplies, oldest first
};
