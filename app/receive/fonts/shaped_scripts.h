#pragma once

// Qt draws some writing systems (Devanagari, Tamil, Khmer, Syriac, ...) only with a font that
// has OpenType layout for them. Where no installed font has it, Qt tries every installed family
// in turn for each such writing system and font (some 30 ms each) and then draws empty boxes.

#include <QChar>
#include <QRawFont>

#include <array>
#include <vector>

using TScriptFlags = std::array<bool, QChar::ScriptCount>;

// True for a writing system Qt draws only with OpenType layout.
bool ShapedScript(QChar::Script script);

// The shaped writing systems none of `fonts` has layout for, which Qt can only draw as boxes.
TScriptFlags BoxedScripts(const std::vector<QRawFont>& fonts);
