// The "Receive" section's choices for the pane: stamps, the echo of sent bytes and the row bound.

#include "app/window/frm_main.h"

#include "app/log/log_controller.h"
#include "app/panel/receive_section.h"
#include "app/panel/side_panel.h"
#include "app/window/application.h"
#include "app/window/window_status.h"
#include "ui_frm_main.h"

#include <cstring>

void TFrmMain::BuildReceiveSection()
{
    FReceiveSection = new TReceiveSection(FSidePanel);
    FSidePanel->AddSection(FReceiveSection);
    FLog = std::make_unique<TLogController>(TLogController::TContext { *FReceiveSection, *FSession,
        *FStatus, FDialogs, *FGuard, this, [this] { return ui->edPath->text(); }, FOptions.Clock });
    connect(FReceiveSection, &TReceiveSection::TimestampsClicked, this,
        [this] { SetTimestamps(FReceiveSection->Timestamps()); });
    connect(FReceiveSection, &TReceiveSection::TerminalClicked, this,
        [this] { SetTerminal(FReceiveSection->Terminal()); });
}

// The log stamps as the pane does: lines in text display, packets in hex.
TLogStamps TFrmMain::LogStamps() const
{
    if (!Timestamps())
        return TLogStamps::None;
    return ui->cbRecHex->isChecked() ? TLogStamps::Packets : TLogStamps::Lines;
}

bool TFrmMain::Timestamps() const
{
    return FReceiveSection->Timestamps();
}

void TFrmMain::SetTimestamps(bool on)
{
    FReceiveSection->SetTimestamps(on);
    FPanePackets.Reset();
}

int TFrmMain::PacketGapMs() const
{
    return FReceiveSection->PacketGapMs();
}

void TFrmMain::SetPacketGapMs(int ms)
{
    FReceiveSection->SetPacketGapMs(ms);
}

bool TFrmMain::ShowSent() const
{
    return FReceiveSection->ShowSent();
}

void TFrmMain::SetShowSent(bool on)
{
    FReceiveSection->SetShowSent(on);
}

int TFrmMain::AutoClearRows() const
{
    return FReceiveSection->AutoClearRows();
}

void TFrmMain::SetAutoClearRows(int rows)
{
    FReceiveSection->SetAutoClearRows(rows);
}

// Text display: a stamp before the first character of each line, all of the block's the time
// it was read.
void TFrmMain::ShowDecoded(TStampClock::time_point at)
{
    FStampPositions.clear();
    if (!Timestamps() || FDecoded.Codes.empty()) {
        ui->Memo1->AppendDecoded(FDecoded);
        return;
    }
    const std::vector<uint8_t>& codes = FDecoded.Codes;
    const std::size_t size = codes.size();
    if (ui->Memo1->AtLineStart())
        FStampPositions.push_back(0);
    for (const uint8_t* p = codes.data(); (p = static_cast<const uint8_t*>(std::memchr(
                                               p, '\n', size - std::size_t(p - codes.data()))));) {
        const qsizetype next = ++p - codes.data();
        if (std::size_t(next) < size)
            FStampPositions.push_back(next);
    }
    if (FStampPositions.empty()) {
        ui->Memo1->AppendDecoded(FDecoded);
        return;
    }
    const QByteArray stamp = FStampFormatter.Format(at);
    FStamped.Codes.clear();
    FStamped.Codes.reserve(size + FStampPositions.size() * std::size_t(stamp.size()));
    qsizetype from = 0;
    for (const qsizetype position : FStampPositions) {
        FStamped.Codes.insert(FStamped.Codes.end(), codes.begin() + from, codes.begin() + position);
        FStamped.Codes.insert(FStamped.Codes.end(), stamp.begin(), stamp.end());
        from = position;
    }
    FStamped.Codes.insert(FStamped.Codes.end(), codes.begin() + from, codes.end());
    FStamped.Escaped.swap(FDecoded.Escaped); // stamps hold no escaped unit
    ui->Memo1->AppendDecoded(FStamped);
}

// Hex display: a block after a pause longer than the packet gap starts a stamped row.
void TFrmMain::ShowHex(QByteArrayView bytes, TStampClock::time_point at)
{
    if (Timestamps()) {
        if (!FLastShownHex)
            FPanePackets.Reset();
        if (FPanePackets.StartsPacket(at, PacketGapMs())) {
            const QString stamp = QString::fromLatin1(FStampFormatter.Format(at));
            ui->Memo1->AppendText(ui->Memo1->AtLineStart() ? stamp : QLatin1Char('\n') + stamp);
        }
    }
    ui->Memo1->AppendHex(bytes);
}
