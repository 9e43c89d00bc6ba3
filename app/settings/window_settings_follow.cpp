// The user's later choices, each written when the controller that owns it signals it.

#include "app/files/save_folder.h"
#include "app/highlight/highlight_controller.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/panel/line_controller.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_controller.h"
#include "app/receive/receive_controller.h"
#include "app/send/send_controller.h"
#include "app/send/spin_edit.h"
#include "app/settings/window_settings.h"

// The slot takes no arguments, so whatever the signal carries is dropped and `update` reads the
// new value back from the controller. `update` is copied into the connection along with the
// references it captured, so those must refer to things that outlive this object, as the targets
// do. With `this` as context the connection ends when this object is destroyed.
template <typename Sender, typename Signal, typename Update>
void TWindowSettings::Follow(Sender* sender, Signal signal, Update update)
{
    connect(sender, signal, this, [this, update] {
        update(FRemembered);
        Save();
    });
}

// Must run only once: a second call would connect everything again, and each choice would then be
// saved twice.
void TWindowSettings::FollowChoices()
{
    FollowPort();
    FollowReceive();
    FollowSend();
    TSettingsTargets& t = FTargets;
    Follow(&t.SaveFolder, &TSaveFolder::FolderChosen,
        [&t](TRememberedSettings& s) { s.SaveFolder = t.SaveFolder.Folder(); });
    Follow(&t.Plot, &TPlotController::Closed,
        [&t](TRememberedSettings& s) { s.PlotGeometry = t.Plot.Geometry(); });
    // Takes the path from the signal's argument instead of asking the controller, which Follow
    // cannot do as it drops the arguments.
    connect(&t.Macros, &TMacroController::FileChosen, this, [this](const QString& path) {
        FRemembered.MacroFile = path;
        Save();
    });
}

// The port's name and its rate do not go through Follow. The name needs its device's identity
// looked up, and a rate may have to be refused without saving.
void TWindowSettings::FollowPort()
{
    TPortController& port = FTargets.Port;
    connect(&port, &TPortController::PortNameChosen, this, &TWindowSettings::RememberPort);
    connect(&port, &TPortController::BaudRateChosen, this, [this, &port] {
        // Mid-typing rates count too: the box's rate is the one the port would open with.
        const uint32_t rate = port.BaudRate();
        // The same limits are applied when the file is read, so a rate written here is accepted at
        // the next start. A rate of 0 is below the least, 1: the remembered 9600, say, stays and
        // nothing is written.
        if (rate < LeastBaudRate || rate > MostBaudRate)
            return;
        FRemembered.BaudRate = rate;
        Save();
    });
    Follow(&port, &TPortController::ParityChosen,
        [&port](TRememberedSettings& s) { s.Parity = port.Parity(); });
    Follow(&port, &TPortController::ByteSizeChosen,
        [&port](TRememberedSettings& s) { s.ByteSize = port.ByteSize(); });
    Follow(&port, &TPortController::StopBitsChosen,
        [&port](TRememberedSettings& s) { s.StopBits = port.StopBits(); });
    Follow(&port, &TPortController::ReconnectChosen,
        [&port](TRememberedSettings& s) { s.Reconnect = port.Reconnect(); });
    // Flow control, DTR and RTS belong to the line controller, although they are kept under the
    // same "line/" keys as the port's rate and parity.
    TLineController& line = FTargets.Line;
    Follow(&line, &TLineController::FlowControlChosen,
        [&line](TRememberedSettings& s) { s.Flow = line.FlowControl(); });
    Follow(&line, &TLineController::DtrChosen,
        [&line](TRememberedSettings& s) { s.Dtr = line.Dtr(); });
    Follow(&line, &TLineController::RtsChosen,
        [&line](TRememberedSettings& s) { s.Rts = line.Rts(); });
}

// Also covers the log and the highlight rules, whose values ApplyReceive sets at start. A setting
// added there needs its signal followed here, or the user's choice of it is not kept.
void TWindowSettings::FollowReceive()
{
    TReceiveController& r = FTargets.Receive;
    using T = TReceiveController;
    Follow(&r, &T::HexChosen, [&r](TRememberedSettings& s) { s.ReceiveHex = r.Hex(); });
    Follow(&r, &T::AutoClearChosen, [&r](TRememberedSettings& s) { s.AutoClear = r.AutoClear(); });
    Follow(
        &r, &T::TimestampsChosen, [&r](TRememberedSettings& s) { s.Timestamps = r.Timestamps(); });
    Follow(
        &r, &T::PacketGapChosen, [&r](TRememberedSettings& s) { s.PacketGapMs = r.PacketGapMs(); });
    Follow(&r, &T::ShowSentChosen, [&r](TRememberedSettings& s) { s.ShowSent = r.ShowSent(); });
    Follow(&r, &T::AutoClearRowsChosen,
        [&r](TRememberedSettings& s) { s.AutoClearRows = r.AutoClearRows(); });
    Follow(&r, &T::TerminalChosen, [&r](TRememberedSettings& s) { s.Terminal = r.Terminal(); });
    // One signal stands for two remembered values, the bytes in a row and whether offsets are
    // shown, so both are read back and go out in a single save.
    Follow(&r, &T::HexRowsChosen, [&r](TRememberedSettings& s) {
        s.HexRows = r.HexRows().Bytes;
        s.HexOffsets = r.HexRows().Offsets;
    });
    TLogController& log = FTargets.Log;
    Follow(&log, &TLogController::LoggingChosen,
        [&log](TRememberedSettings& s) { s.Logging = log.Logging(); });
    Follow(&log, &TLogController::LogPathChosen,
        [&log](TRememberedSettings& s) { s.LogFile = log.ChosenLogPath(); });
    THighlightController& highlights = FTargets.Highlights;
    Follow(&highlights, &THighlightController::RulesChanged,
        [&highlights](TRememberedSettings& s) { s.HighlightRules = highlights.Text(); });
}

void TWindowSettings::FollowSend()
{
    TSendController& send = FTargets.Send;
    using T = TSendController;
    Follow(&send, &T::HexChosen, [&send](TRememberedSettings& s) { s.SendHex = send.Hex(); });
    // The check is made on the 64-bit value, before the cast to int: cast first, 4294967297 would
    // become 1 and could pass as a valid interval. Unlike the rate in FollowPort, a refused value
    // still leads to a save, which writes the old interval again.
    Follow(&send, &T::AutoSendIntervalChosen, [&send](TRememberedSettings& s) {
        // An emptied box, or one typed past the range, keeps what was remembered.
        const qint64 value = send.AutoSendInterval();
        if (value >= TSpinEdit::MinValue && value <= TSpinEdit::MaxValue)
            s.AutoSendInterval = static_cast<int>(value);
    });
    Follow(
        &send, &T::LineEndChosen, [&send](TRememberedSettings& s) { s.LineEnd = send.LineEnd(); });
    Follow(
        &send, &T::EscapesChosen, [&send](TRememberedSettings& s) { s.Escapes = send.Escapes(); });
    Follow(&send, &T::BackspaceChosen,
        [&send](TRememberedSettings& s) { s.BackspaceDel = send.BackspaceDel(); });
    // The two delays are chosen together and read back by name, the counterpart of the pair that
    // ApplyChoices passes to SetPacing by position.
    Follow(&send, &T::PacingChosen, [&send](TRememberedSettings& s) {
        s.CharDelay = send.Pacing().CharDelayMs;
        s.LineDelay = send.Pacing().LineDelayMs;
    });
}
