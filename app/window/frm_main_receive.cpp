// The receive pane and the byte counters.

#include "app/window/frm_main.h"

#include "app/send/hex_convert.h"
#include "ui_frm_main.h"

void TFrmMain::Comm1ReceiveData(TComm&, const void* Buffer, uint16_t BufferLength)
{
    constexpr qsizetype AutoClearRows = 50;
    if (ui->cbAutoClean->isChecked() && ui->Memo1->DisplayedRowCount() > AutoClearRows)
        ui->Memo1->Clear();
    const QByteArrayView bytes(static_cast<const char*>(Buffer), BufferLength);
    const bool asText = FShowText && !ui->cbRecHex->isChecked();
    // A partial character or a pending CR only joins bytes that were decoded right before it.
    if (!asText || !FDecoderInUse)
        FDecoder.Reset();
    FDecoderInUse = asText;
    if (FShowText) {
        QString shown;
        if (asText)
            shown = FDecoder.Decode(bytes);
        else
            AppendHexText(shown, bytes);
        ui->Memo1->AppendText(shown);
    }
    FRXNum += BufferLength;
    ShowRxNum();
}

void TFrmMain::btnStopShowClick()
{
    FShowText = !FShowText;
    ui->btnStopShow->setText(
        FShowText ? QStringLiteral("Stop Show") : QStringLiteral("Continue to Show"));
}

void TFrmMain::Button6Click()
{
    ui->Memo1->Clear();
}

void TFrmMain::Button5Click()
{
    FRXNum = 0;
    FTXNum = 0;
    ShowRxNum();
    ShowTxNum();
}

void TFrmMain::ShowRxNum()
{
    ui->edRx->setText(QStringLiteral("Rx:%1").arg(FRXNum));
}

void TFrmMain::ShowTxNum()
{
    ui->edTx->setText(QStringLiteral("Tx:%1").arg(FTXNum));
}
