/*
 * Builds a status text piece by piece, noting where each name lies in it.
 */
#include "app/dialogs/status_text.h"

TStatusText::TStatusText(const QString& text)
    : FText(text)
{
}

TStatusText& TStatusText::Add(const QString& words)
{
    FText += words;
    return *this;
}

TStatusText& TStatusText::AddName(const QString& name)
{
    // Noted before the name is appended: after "Open " the name starts at 5.
    FNames.append({ FText.size(), name.size() });
    FText += name;
    return *this;
}
