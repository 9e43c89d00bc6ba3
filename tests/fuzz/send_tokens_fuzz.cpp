// Feeds arbitrary text to the send-token reader in text and hex mode and checks what it gives
// back: a refusal names a brace that opens a token and leaves no steps; an accepted text gives
// well-formed steps, and without any brace in hex mode exactly the hex reader's bytes.

#include "app/send/hex_convert.h"
#include "app/send/tokens/send_tokens.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPlan(const TSendPlan& plan)
{
    Check(plan.Repeat >= 0 && plan.Repeat <= TTokenLimits::MaxRepeat);
    for (size_t i = 0; i < plan.Steps.size(); ++i) {
        const TSendStep& step = plan.Steps[i];
        Check(step.Ms >= 0 && step.Ms <= TTokenLimits::MaxMs);
        if (step.Kind == TSendStep::TKind::Bytes) {
            Check(!step.Bytes.isEmpty());
            Check(i == 0 || plan.Steps[i - 1].Kind != TSendStep::TKind::Bytes);
        } else {
            Check(step.Token.startsWith(u'{') && step.Token.endsWith(u'}'));
        }
        if (step.Kind == TSendStep::TKind::Wait)
            Check(QRegularExpression(step.Pattern).isValid());
    }
}

void CheckText(const QString& text, bool hex)
{
    const TTokenResult got = ParseSendTokens(text, hex);
    if (!got.Ok()) {
        Check(got.ErrorAt >= 1 && got.ErrorAt <= text.size());
        Check(text[got.ErrorAt - 1] == u'{');
        Check(got.Plan.Steps.empty());
        return;
    }
    CheckPlan(got.Plan);
    if (hex && !text.contains(u'{'))
        Check(got.Plan.AllBytes() == HexStrToByteStr(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text
        = QString::fromUtf8(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    CheckText(text, false);
    CheckText(text, true);
    return 0;
}
