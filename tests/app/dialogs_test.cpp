// The message box fits its detail: a long reason stays on one line.

#include "app/dialogs/dialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(MessageBox, ALongReasonIsNotBrokenAcrossLines)
{
    const QString reason = QStringLiteral(
        "The server does not offer RFC 2217 port control (COM-PORT-OPTION) and did not answer");
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vandrel"),
        QStringLiteral("Error opening serial port."), QMessageBox::Ok);
    box.setInformativeText(reason);
    // Comes after the text is set, as the fit depends on it, and before show, after which the
    // label has its laid-out width.
    FitDetail(box);
    box.show();
    // The name is internal to Qt, so the label may be missing under another Qt version; the ASSERT
    // stops before it is used.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(reason));
    // At a width of 100000 the text surely fits one line, so an equal height means no wrapping.
    EXPECT_EQ(label->heightForWidth(label->width()), label->heightForWidth(100000))
        << "as high as one line";
}
