// The send side: the send pane, Alt+S, automatic sending and file sending.

#include "app/window/frm_main.h"

#include "app/send/hex_convert.h"
#include "app/send/send_file.h"
#include "app/window/dialogs.h"
#include "ui_frm_main.h"

#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>
#include <climits>

void TFrmMain::btnSendClick()
{
    const QString text = ui->Memo2->toPlainText();
    if (ui->cbsendHex->isChecked()) {
        SendText(HexStrToByteStr(text));
        return;
    }
    // The pane keeps line breaks as LF; a line break typed with Enter is sent as CR LF.
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    SendText(lines.toUtf8());
}

void TFrmMain::SendText(const QByteArray& text)
{
    // One hand-over takes at most 65535 bytes; longer texts go in order, in pieces.
    constexpr qsizetype MaxPiece = 65535;
    qsizetype handed = 0;
    while (handed < text.size()) {
        const auto piece = static_cast<uint16_t>(std::min(MaxPiece, text.size() - handed));
        if (!comm1.WriteCommData(text.constData() + handed, piece))
            break;
        handed += piece;
    }
    if (handed == 0)
        return;
    FTXNum += handed;
    ShowTxNum();
}

bool TFrmMain::Memo2KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    const Qt::KeyboardModifiers held
        = Shift & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (held != Qt::AltModifier || Key != Qt::Key_S)
        return false;
    if (ui->btnSend->isEnabled())
        ui->btnSend->click();
    // Qt would type an "s" for Alt+S; the keystroke is the send command, not text.
    return true;
}

void TFrmMain::cbAutoSendClick()
{
    const bool on = ui->cbAutoSend->isChecked();
    if (on)
        Timer1.start();
    else
        Timer1.stop();
    ui->SpinEdit1->setEnabled(!on);
}

void TFrmMain::SpinEdit1Change()
{
    // A text that is no number (an emptied box) counts as the least interval.
    const qint64 value = ui->SpinEdit1->Value();
    Timer1.setInterval(static_cast<int>(std::clamp<qint64>(value, 1, INT_MAX)));
}

void TFrmMain::Timer1Timer()
{
    if (!ui->Memo2->document()->isEmpty())
        btnSendClick();
}

void TFrmMain::Button1Click()
{
    ui->Memo2->clear();
}

void TFrmMain::Button3Click()
{
    const QString name = FDialogs.OpenFileName(this);
    if (!name.isEmpty())
        ui->edSendFile->setText(name);
}

void TFrmMain::Button4Click()
{
    const QString name = ui->edSendFile->text();
    if (QFileInfo(name).isFile())
        SendFile(name);
}

void TFrmMain::SendFile(const QString& fileName)
{
    SendText(LoadSendText(fileName));
}
