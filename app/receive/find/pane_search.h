#pragma once

// Finding a string in the receive pane's text as shown, text and hex alike. The text is read in
// its stored form: codes of text runs through a table, received bytes of hex runs as nibbles, so
// a search copies nothing and a pane of many megabytes is searched in a few tens of ms.
// Matches may overlap; a match is a start position in UTF-16 units of the shown text.

#include "app/receive/pane/receive_text.h"

#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

class TPaneSearch {
public:
    // Without matchCase, units are compared by their simple case folding. An empty needle
    // matches nowhere.
    TPaneSearch(QStringView needle, bool matchCase);

    qsizetype Length() const { return qsizetype(FKeys.size()); }
    // The first match starting at or after `from`, else the first one before it; -1 when none.
    qsizetype FindNext(const TReceiveText& text, qsizetype from) const;
    // The last match starting before `before`, else the last one at or after it; -1 when none.
    qsizetype FindPrevious(const TReceiveText& text, qsizetype before) const;

    struct TCount {
        qsizetype Total = 0;
        qsizetype Before = 0; // matches starting before the position asked about
    };
    TCount Count(const TReceiveText& text, qsizetype pos) const;

    // What a step of the find bar shows, from one pass over the whole text: the match that
    // FindNext(from) or FindPrevious(before) gives, its rank among all matches (from 0), and
    // their number.
    struct TStep {
        qsizetype Match = -1;
        qsizetype Rank = 0;
        qsizetype Total = 0;
    };
    TStep StepNext(const TReceiveText& text, qsizetype from) const;
    TStep StepPrevious(const TReceiveText& text, qsizetype before) const;

private:
    // A test of one hex byte: (byte & Mask) == Value.
    struct TByteTest {
        uint8_t Mask = 0;
        uint8_t Value = 0;
    };

    char16_t Key(char16_t unit) const;
    void MakeHexTests();
    template <class F>
    bool Scan(const TReceiveText& text, qsizetype from, qsizetype to, F&& f) const;
    template <class F>
    bool ScanCodes(const TReceiveText& text, const TReceiveText::TRun& run, qsizetype from,
        qsizetype to, F&& f) const;
    template <class F>
    bool ScanHex(const TReceiveText& text, const TReceiveText::TRun& run, qsizetype from,
        qsizetype to, F&& f) const;
    bool CodesMatch(const uint8_t* codes, const char16_t* escaped) const;
    bool HexMatches(const uint8_t* bytes, int phase) const;
    bool MatchesAt(const TReceiveText& text, qsizetype pos) const;
    qsizetype LastIn(const TReceiveText& text, qsizetype from, qsizetype to) const;
    struct TSurvey;
    TSurvey Survey(const TReceiveText& text, qsizetype pos) const;

    bool FMatchCase;
    std::vector<char16_t> FKeys; // the needle, folded unless matching case
    std::array<char16_t, 256> FCodeKeys {}; // the key of each code's unit
    std::array<bool, 256> FStarts {}; // codes that may start a match (Escape: its unit decides)
    // Per phase (the needle's first unit is digit 0, 1 or the space 2 of a byte), the tests of
    // the bytes it covers; empty when the needle cannot be spelled from that phase.
    std::array<std::vector<TByteTest>, 3> FHexTests;
    std::array<uint8_t, 256> FHexStarts {}; // bit p: the byte passes phase p's first test
};
