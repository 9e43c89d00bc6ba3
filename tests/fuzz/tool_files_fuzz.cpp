// Feeds arbitrary bytes to the readers of the send tools' files (the send history, macros and
// reply rules) and checks what they give back: within their bounds, and written out again and
// read back, the same.

#include "app/macros/macro.h"
#include "app/replies/reply_rule.h"
#include "app/send/history/send_history.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

    const TSendHistory history = TSendHistory::FromFileText(text);
    Check(static_cast<qsizetype>(history.Entries().size()) <= TSendHistory::MaxEntries);
    Check(TSendHistory::FromFileText(history.FileText()).Entries() == history.Entries());

    const TMacroFileRead macros = ReadMacroFile(text);
    Check(static_cast<qsizetype>(macros.Macros.size()) <= TMacroLimits::MaxMacros);
    for (const TMacro& macro : macros.Macros)
        Check(MacroProblem(macro).isEmpty() && MacroPlan(macro).Ok());
    const TMacroFileRead again = ReadMacroFile(MacroFileText(macros.Macros));
    Check(again.Macros == macros.Macros && again.Problems.isEmpty());

    const TReplyFileRead rules = ReadReplyFile(text);
    Check(static_cast<qsizetype>(rules.Rules.size()) <= TReplyLimits::MaxRules);
    for (const TReplyRule& rule : rules.Rules)
        Check(ReplyRuleProblem(rule).isEmpty());
    const TReplyFileRead rulesAgain = ReadReplyFile(ReplyFileText(rules.Rules));
    Check(rulesAgain.Rules == rules.Rules && rulesAgain.Problems.isEmpty());
    return 0;
}
