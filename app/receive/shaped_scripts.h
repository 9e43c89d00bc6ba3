#pragma once

// Qt draws some writing systems (Devanagari, Tamil, Khmer, Syriac, ...) only with a font that
// has OpenType layout for them. Where no installed font has it, Qt tries every installed family
// in turn for each such writing system and font (some 30 ms each) and then draws empty boxes.

// True when `unit` belongs to such a writing system and no installed font has layout for it, so
// Qt can only draw it as a box. The fonts are read once per process, when first asked.
bool DrawnAsBox(char16_t unit);
