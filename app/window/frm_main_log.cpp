// The "Receive" section: the continuous log, stamps on the pane and the pane's row bound.

#include "app/window/frm_main.h"

#include "app/dialogs/dialogs.h"
#include "app/files/error_text.h"
#include "app/files/save_data.h"
#include "app/log/receive_log.h"
#include "app/panel/receive_section.h"
#include "app/panel/side_panel.h"
#include "ui_frm_main.h"

#include <QFileInfo>

#include <cstring>

namespace {

// A failure the writer met shows within this time, even while nothing more arrives.
constexpr int LogCheckMs = 250;

} // namespace

void TFrmMain::BuildReceiveSection()
{
    FLog = std::make_unique<TReceiveLog>();
    FReceiveSection = new TReceiveSection(FSidePanel);
    FSidePanel->AddSection(FReceiveSection);
    FReceiveSection->SetLogPath(DefaultLogPath());
    FLogCheck.setInterval(LogCheckMs);
    auto guarded = [this](void (TFrmMain::*handler)()) {
        return [this, handler] { Guard([&] { (this->*handler)(); }); };
    };
    connect(&FLogCheck, &QTimer::timeout, this, &TFrmMain::CheckLog);
    connect(
        FReceiveSection, &TReceiveSection::LoggingClicked, this, guarded(&TFrmMain::cbLogClick));
    connect(FReceiveSection, &TReceiveSection::LogPathClicked, this,
        guarded(&TFrmMain::btnLogPathClick));
    connect(FReceiveSection, &TReceiveSection::TimestampsClicked, this,
        [this] { SetTimestamps(FReceiveSection->Timestamps()); });
}

QString TFrmMain::DefaultLogPath() const
{
    QString folder = ui->edPath->text();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder
        + QStringLiteral("Log-%1.txt")
              .arg(FOptions.Clock().toString(QStringLiteral("yyMMdd-HHmmss")));
}

bool TFrmMain::Logging() const
{
    return FReceiveSection->Logging();
}

void TFrmMain::SetLogging(bool on)
{
    FReceiveSection->SetLogging(on);
    cbLogClick();
}

QString TFrmMain::LogPath() const
{
    return FReceiveSection->LogPath();
}

void TFrmMain::SetLogPath(const QString& path)
{
    FLogPathChosen = !path.isEmpty();
    FReceiveSection->SetLogPath(FLogPathChosen ? path : DefaultLogPath());
    if (FLog->IsOpen()) {
        StopLog();
        StartLog();
    }
}

void TFrmMain::cbLogClick()
{
    if (!Logging()) {
        StopLog();
        return;
    }
    if (!FLogPathChosen)
        FReceiveSection->SetLogPath(DefaultLogPath());
    if (comm1.IsOpen() && !FLog->IsOpen())
        StartLog();
}

void TFrmMain::btnLogPathClick()
{
    const QString path = FDialogs.SaveFileName(this, QStringLiteral("Log received data to"),
        FLogPathChosen ? LogPath() : DefaultLogPath());
    if (!path.isEmpty())
        SetLogPath(path);
}

void TFrmMain::StartLog()
{
    const QString path = LogPath();
    EnsureFolder(QFileInfo(path).path());
    if (const int error = FLog->Open(path)) {
        LogFailed(error);
        return;
    }
    FLog->SetStamps(TLogStamps::None, PacketGapMs());
    FLogCheck.start();
}

// Writes what is buffered, closes the file and tells of a failure the writer met at the end.
void TFrmMain::StopLog()
{
    FLogCheck.stop();
    if (!FLog->IsOpen())
        return;
    FLog->Close();
    if (const int error = FLog->Failure())
        LogFailed(error);
}

void TFrmMain::LogPortOpened()
{
    if (!Logging())
        return;
    if (FLog->IsOpen())
        FLog->StartStream(); // the last session's blocks were still being written
    else
        StartLog();
}

// The closed session's last blocks are in the log: it is flushed and closed.
void TFrmMain::LogSessionDrained()
{
    if (!comm1.IsOpen())
        StopLog();
}

void TFrmMain::CheckLog()
{
    if (const int error = FLog->Failure())
        LogFailed(error);
}

// Logging stops and the status line says why, once: the box is unticked, so nothing more is
// tried until the user ticks it again. What was written stays.
void TFrmMain::LogFailed(int error)
{
    FLogCheck.stop();
    FLog->Close();
    FReceiveSection->SetLogging(false);
    SetStatus(TStatusText(QStringLiteral(" STATUS: Logging stopped: could not write "))
                  .AddName(LogPath())
                  .Add(QStringLiteral(": ") + SystemReason(error)));
}

void TFrmMain::LogReceived(QByteArrayView bytes, TStampClock::time_point at)
{
    if (!FLog->IsOpen())
        return;
    if (FLog->Failure() != 0) {
        LogFailed(FLog->Failure());
        return;
    }
    const TLogStamps stamps = !Timestamps() ? TLogStamps::None
        : ui->cbRecHex->isChecked()         ? TLogStamps::Packets
                                            : TLogStamps::Lines;
    FLog->SetStamps(stamps, PacketGapMs());
    FLog->Append(bytes, at);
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
