/*
 * Makes the problem line and the OK and Cancel buttons of an editor's dialog, as children of that
 * dialog. OK runs `save` and accepts the dialog only when it returns true, so a refusal leaves the
 * fields open for correction; Cancel rejects without calling it.
 */
#include "app/dialogs/editor_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>

#include <utility>

QLabel* MakeProblemLine(QDialog& dialog, const char* name)
{
    auto* line = new QLabel(&dialog);
    line->setObjectName(QString::fromLatin1(name));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #b00000"));
    return line;
}

QDialogButtonBox* MakeOkCancel(QDialog& dialog, std::function<bool()> save)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, save = std::move(save)] {
        if (save())
            dialog.accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return box;
}
