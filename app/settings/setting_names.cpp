/*
 * Keeps the word lists, each built on its function's first call and returned by reference. A
 * word's place must equal its enumerator's ordinal: "1.5" at index 1 is read as the stop-bits
 * value 1.
 */
#include "app/settings/setting_names.h"

const TWordList<TParity>& ParityWords()
{
    static const TWordList<TParity> words({ "none", "odd", "even", "mark", "space" });
    return words;
}

const TWordList<TByteSize>& DataBitsWords()
{
    static const TWordList<TByteSize> words({ "5", "6", "7", "8" });
    return words;
}

const TWordList<TStopBits>& StopBitsWords()
{
    static const TWordList<TStopBits> words({ "1", "1.5", "2" });
    return words;
}

const TWordList<TFlowControl>& FlowWords()
{
    static const TWordList<TFlowControl> words({ "none", "xonxoff", "rtscts" });
    return words;
}

const TWordList<TLineEnd>& LineEndWords()
{
    static const TWordList<TLineEnd> words({ "none", "cr", "lf", "crlf" });
    return words;
}
