#include "app/settings/window_settings.h"

#include "app/dialogs/status_sink.h"
#include "app/highlight/highlight_controller.h"
#include "app/log/log_controller.h"
#include "app/macros/macro_controller.h"
#include "app/panel/line_controller.h"
#include "app/panel/line_section.h"
#include "app/panel/port_section.h"
#include "app/panel/receive_section.h"
#include "app/panel/send_section.h"
#include "app/plot/plot_controller.h"
#include "app/ports/port_controller.h"
#include "app/ports/port_session.h"
#include "app/receive/receive_controller.h"
#include "app/replies/reply_controller.h"
#include "app/send/history/history_controller.h"
#include "app/send/spin_edit.h"
#include "app/settings/line_limits.h"
#include "app/settings/screen_clamp.h"
#include "app/window/frm_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace {

template <typename T> T* Find(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        throw std::logic_error(std::string("the window has no control named ") + name);
    return found;
}

// As the user picks an item, so the window's own change handler answers.
void Pick(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

struct TWindowSettings::TControls {
    explicit TControls(QWidget& w)
        : window(w)
    {
    }
    QWidget& window;
    QComboBox* ComboBox1 = Find<QComboBox>(window, "ComboBox1");
    QComboBox* ComboBox2 = Find<QComboBox>(window, "ComboBox2");
    QComboBox* ComboBox3 = Find<QComboBox>(window, "ComboBox3");
    QComboBox* ComboBox4 = Find<QComboBox>(window, "ComboBox4");
    QComboBox* ComboBox5 = Find<QComboBox>(window, "ComboBox5");
    QCheckBox* cbRecHex = Find<QCheckBox>(window, "cbRecHex");
    QCheckBox* cbAutoClean = Find<QCheckBox>(window, "cbAutoClean");
    QCheckBox* cbsendHex = Find<QCheckBox>(window, "cbsendHex");
    TSpinEdit* SpinEdit1 = Find<TSpinEdit>(window, "SpinEdit1");
    QLineEdit* edPath = Find<QLineEdit>(window, "edPath");
    TLineSection* gbLine = Find<TLineSection>(window, "gbLine");
    TPortSection* gbPort = Find<TPortSection>(window, "gbPort");
    TReceiveSection* gbReceive = Find<TReceiveSection>(window, "gbReceive");
    TSendSection* gbSend = Find<TSendSection>(window, "gbSend");
};

QString RememberedPortName(const QStringList& listed, const TPortIdentity& identity,
    const std::function<QString(const TPortIdentity&)>& locate)
{
    if (identity.Name.isEmpty())
        return {};
    const bool pathOnly = !identity.IsUsb() && identity.ById.isEmpty();
    if (pathOnly && listed.contains(identity.Name))
        return identity.Name;
    return locate(identity);
}

TWindowSettings::TWindowSettings(
    TFrmMain& window, QString file, QString sysfsRoot, QString byIdFolder)
    : FWindow(window)
    , FFile(std::move(file))
    , FSysfsRoot(std::move(sysfsRoot))
    , FByIdFolder(std::move(byIdFolder))
    , FControls(std::make_unique<TControls>(window))
{
    struct stat info { };
    FNotRegular = !FFile.isEmpty() && ::stat(QFile::encodeName(FFile).constData(), &info) == 0
        && !S_ISREG(info.st_mode);
    if (!FFile.isEmpty() && !FNotRegular)
        FRemembered.Load(QSettings(FFile, QSettings::IniFormat));
}

TWindowSettings::~TWindowSettings() = default;

void TWindowSettings::Apply(const TCommandLine& commandLine)
{
    const TRememberedSettings start = WithOverrides(FRemembered, commandLine);
    ApplyPort(commandLine.Port);
    ApplyLine(start);
    ApplyChoices(start);
    ApplyWindow(start);
    ApplyToolFiles(start);
    FollowChoices();
    FWindow.installEventFilter(this);
    if (FNotRegular)
        Say(TStatusText(QStringLiteral(" STATUS: Settings not read and not kept: "))
                .AddName(FFile)
                .Add(QStringLiteral(" is not a regular file")));
}

void TWindowSettings::ApplyPort(const std::optional<QString>& named)
{
    QComboBox* box = FControls->ComboBox1;
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    const TPortIdentity remembered { FRemembered.PortPath, FRemembered.PortSerialNumber,
        FRemembered.PortInterface, FRemembered.PortById };
    const QString name = named
        ? *named
        : RememberedPortName(listed, remembered,
            [this](const TPortIdentity& identity) { return LocatePort(identity, FSysfsRoot); });
    // Without a name the window keeps the first listed port it chose itself.
    if (!name.isEmpty())
        SelectPort(name);
}

void TWindowSettings::SelectPort(const QString& name)
{
    QComboBox* box = FControls->ComboBox1;
    const int index = box->findText(name);
    if (index >= 0) {
        Pick(box, index);
    } else if (box->isEditable()) {
        // A path the list does not hold (a pseudo-terminal, a by-id link) is typed, as by hand.
        box->setEditText(name);
        emit box->lineEdit()->textEdited(name);
    } else {
        box->addItem(name);
        Pick(box, box->count() - 1);
    }
}

void TWindowSettings::ApplyLine(const TRememberedSettings& start)
{
    const QString rate = QString::number(start.BaudRate);
    const int listedRate = FControls->ComboBox2->findText(rate);
    if (listedRate > 0)
        Pick(FControls->ComboBox2, listedRate);
    else
        TypeBaudRate(rate);
    Pick(FControls->ComboBox3, static_cast<int>(start.Parity));
    Pick(FControls->ComboBox4, static_cast<int>(start.ByteSize));
    Pick(FControls->ComboBox5, static_cast<int>(start.StopBits));
    FWindow.Line().SetFlowControl(start.Flow);
    FWindow.Line().SetDtr(start.Dtr);
    FWindow.Line().SetRts(start.Rts);
    FWindow.Port().SetReconnect(start.Reconnect);
}

void TWindowSettings::TypeBaudRate(const QString& rate)
{
    // "Custom" makes the box editable and gives it the focus; typing the digits sets the rate.
    QComboBox* box = FControls->ComboBox2;
    Pick(box, 0);
    box->lineEdit()->setText(rate);
    emit box->lineEdit()->textEdited(rate);
    box->clearFocus();
}

void TWindowSettings::ApplyChoices(const TRememberedSettings& start)
{
    FControls->cbRecHex->setChecked(start.ReceiveHex);
    FControls->cbAutoClean->setChecked(start.AutoClear);
    FControls->cbsendHex->setChecked(start.SendHex);
    FControls->SpinEdit1->SetValue(start.AutoSendInterval);
    FControls->gbSend->SetLineEnd(start.LineEnd);
    FControls->gbSend->SetEscapes(start.Escapes);
    FControls->gbSend->SetPacing({ start.CharDelay, start.LineDelay });
    FControls->gbSend->SetBackspaceDel(start.BackspaceDel);
    if (!start.SaveFolder.isEmpty())
        FControls->edPath->setText(start.SaveFolder);
    ApplyReceive(start);
}

void TWindowSettings::ApplyReceive(const TRememberedSettings& start)
{
    // After the save folder, where a default log name goes.
    FWindow.Log().SetLogPath(start.LogFile);
    FWindow.Receive().SetTimestamps(start.Timestamps);
    FWindow.Receive().SetPacketGapMs(start.PacketGapMs);
    FWindow.Receive().SetShowSent(start.ShowSent);
    FWindow.Receive().SetAutoClearRows(start.AutoClearRows);
    FWindow.Receive().SetTerminal(start.Terminal);
    FWindow.Receive().SetHexRows({ start.HexRows, start.HexOffsets });
    FWindow.Highlights().SetText(start.HighlightRules);
    FWindow.Log().SetLogging(start.Logging);
}

void TWindowSettings::ApplyWindow(const TRememberedSettings& start)
{
    // The panel widens the window, so the remembered size comes after it.
    FWindow.SetPanelShown(start.PanelShown);
    // Never narrowed below the size the window starts with, whatever the screen.
    const QSize initial = FWindow.size();
    if (!start.Geometry.isEmpty())
        FGeometryRestored = FWindow.restoreGeometry(start.Geometry);
    if (FGeometryRestored)
        ClampToScreens(FWindow, initial);
    FWindow.Plot().SetGeometry(start.PlotGeometry);
}

// The send tools keep their files beside the settings.
void TWindowSettings::ApplyToolFiles(const TRememberedSettings& start)
{
    if (FFile.isEmpty())
        return;
    const QString folder = QFileInfo(FFile).absolutePath() + QLatin1Char('/');
    FWindow.History().UseFile(folder + HistoryFileName);
    const QString macros = start.MacroFile.isEmpty() ? folder + MacroFileName : start.MacroFile;
    FWindow.Macros().Load(macros);
    FWindow.Replies().UseFile(folder + ReplyFileName);
    connect(&FWindow.Macros(), &TMacroController::FileChosen, this, [this](const QString& path) {
        FRemembered.MacroFile = path;
        Save();
    });
}

template <typename Sender, typename Signal, typename Update>
void TWindowSettings::Follow(Sender* sender, Signal signal, Update update)
{
    connect(sender, signal, this, [this, update] {
        update(FRemembered);
        Save();
    });
}

void TWindowSettings::FollowChoices()
{
    // Connected after the window's own handlers, so these see what the handlers made of a choice.
    const TControls& c = *FControls;
    connect(c.ComboBox1, &QComboBox::activated, this, &TWindowSettings::RememberPort);
    if (c.ComboBox1->isEditable())
        connect(
            c.ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TWindowSettings::RememberPort);
    connect(c.ComboBox2, &QComboBox::activated, this, &TWindowSettings::RememberBaudRate);
    connect(c.ComboBox2, &QComboBox::editTextChanged, this, &TWindowSettings::RememberBaudRate);
    Follow(c.ComboBox3, &QComboBox::activated, [&c](TRememberedSettings& s) {
        s.Parity = static_cast<TParity>(c.ComboBox3->currentIndex());
    });
    Follow(c.ComboBox4, &QComboBox::activated, [&c](TRememberedSettings& s) {
        s.ByteSize = static_cast<TByteSize>(c.ComboBox4->currentIndex());
    });
    Follow(c.ComboBox5, &QComboBox::activated, [&c](TRememberedSettings& s) {
        s.StopBits = static_cast<TStopBits>(c.ComboBox5->currentIndex());
    });
    Follow(c.cbRecHex, &QCheckBox::clicked,
        [&c](TRememberedSettings& s) { s.ReceiveHex = c.cbRecHex->isChecked(); });
    Follow(c.cbAutoClean, &QCheckBox::clicked,
        [&c](TRememberedSettings& s) { s.AutoClear = c.cbAutoClean->isChecked(); });
    Follow(c.cbsendHex, &QCheckBox::clicked,
        [&c](TRememberedSettings& s) { s.SendHex = c.cbsendHex->isChecked(); });
    Follow(c.SpinEdit1, &TSpinEdit::textChanged, [&c](TRememberedSettings& s) {
        const qint64 value = c.SpinEdit1->Value();
        if (value >= TSpinEdit::MinValue && value <= TSpinEdit::MaxValue)
            s.AutoSendInterval = static_cast<int>(value);
    });
    Follow(c.gbSend, &TSendSection::LineEndChosen,
        [&c](TRememberedSettings& s) { s.LineEnd = c.gbSend->LineEnd(); });
    Follow(c.gbSend, &TSendSection::EscapesClicked,
        [&c](TRememberedSettings& s) { s.Escapes = c.gbSend->Escapes(); });
    Follow(c.gbSend, &TSendSection::BackspaceChosen,
        [&c](TRememberedSettings& s) { s.BackspaceDel = c.gbSend->BackspaceDel(); });
    Follow(c.gbSend, &TSendSection::PacingEdited, [&c](TRememberedSettings& s) {
        s.CharDelay = c.gbSend->Pacing().CharDelayMs;
        s.LineDelay = c.gbSend->Pacing().LineDelayMs;
    });
    TFrmMain& w = FWindow;
    Follow(c.gbLine, &TLineSection::FlowControlChosen,
        [&w](TRememberedSettings& s) { s.Flow = w.Line().FlowControl(); });
    Follow(c.gbLine, &TLineSection::DtrClicked,
        [&w](TRememberedSettings& s) { s.Dtr = w.Line().Dtr(); });
    Follow(c.gbLine, &TLineSection::RtsClicked,
        [&w](TRememberedSettings& s) { s.Rts = w.Line().Rts(); });
    Follow(c.gbPort, &TPortSection::ReconnectClicked,
        [&w](TRememberedSettings& s) { s.Reconnect = w.Port().Reconnect(); });
    FollowReceive();
    Follow(&w.Plot(), &TPlotController::Closed,
        [&w](TRememberedSettings& s) { s.PlotGeometry = w.Plot().Geometry(); });
    // The folder box is read-only: only the folder picker changes it.
    Follow(c.edPath, &QLineEdit::textChanged,
        [&c](TRememberedSettings& s) { s.SaveFolder = c.edPath->text(); });
}

void TWindowSettings::FollowReceive()
{
    TReceiveSection* section = FControls->gbReceive;
    TFrmMain& w = FWindow;
    Follow(section, &TReceiveSection::LoggingClicked,
        [&w](TRememberedSettings& s) { s.Logging = w.Log().Logging(); });
    Follow(section, &TReceiveSection::LogPathClicked,
        [&w](TRememberedSettings& s) { s.LogFile = w.Log().ChosenLogPath(); });
    Follow(section, &TReceiveSection::TimestampsClicked,
        [&w](TRememberedSettings& s) { s.Timestamps = w.Receive().Timestamps(); });
    Follow(section, &TReceiveSection::PacketGapChanged,
        [&w](TRememberedSettings& s) { s.PacketGapMs = w.Receive().PacketGapMs(); });
    Follow(section, &TReceiveSection::ShowSentClicked,
        [&w](TRememberedSettings& s) { s.ShowSent = w.Receive().ShowSent(); });
    Follow(section, &TReceiveSection::AutoClearRowsChanged,
        [&w](TRememberedSettings& s) { s.AutoClearRows = w.Receive().AutoClearRows(); });
    Follow(section, &TReceiveSection::TerminalClicked,
        [&w](TRememberedSettings& s) { s.Terminal = w.Receive().Terminal(); });
    Follow(section, &TReceiveSection::HexRowsChosen, [&w](TRememberedSettings& s) {
        s.HexRows = w.Receive().HexRows().Bytes;
        s.HexOffsets = w.Receive().HexRows().Offsets;
    });
    Follow(&w.Highlights(), &THighlightController::RulesChanged,
        [&w](TRememberedSettings& s) { s.HighlightRules = w.Highlights().Text(); });
}

void TWindowSettings::RememberPort()
{
    // Identified while the user sees it listed, so it can be found again under another name.
    const TPortIdentity identity
        = IdentifyPort(FControls->ComboBox1->currentText(), FSysfsRoot, FByIdFolder);
    FRemembered.PortPath = identity.Name;
    FRemembered.PortSerialNumber = identity.SerialNumber;
    FRemembered.PortInterface = identity.Interface;
    FRemembered.PortById = identity.ById;
    Save();
}

void TWindowSettings::RememberBaudRate()
{
    const QString text = FControls->ComboBox2->currentText();
    bool ok = false;
    const uint rate = text.toUInt(&ok);
    // Mid-typing texts count too: the box's text is the rate the port would open with.
    if (!ok || rate < LeastBaudRate || rate > MostBaudRate
        || std::any_of(text.begin(), text.end(), [](QChar ch) { return !ch.isDigit(); }))
        return;
    FRemembered.BaudRate = rate;
    Save();
}

void TWindowSettings::Save()
{
    if (FFile.isEmpty() || FNotRegular)
        return;
    QSettings settings(FFile, QSettings::IniFormat);
    FRemembered.Save(settings);
    settings.sync();
    // Said once: each later choice would fail the same way.
    if (settings.status() != QSettings::NoError && !FSaveFailureSaid) {
        FSaveFailureSaid = true;
        Say(TStatusText(QStringLiteral(" STATUS: Settings could not be saved to ")).AddName(FFile));
    }
}

void TWindowSettings::Say(const TStatusText& status)
{
    FWindow.Status().Show(status);
}

bool TWindowSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FWindow && event->type() == QEvent::Close) {
        FRemembered.PanelShown = FWindow.PanelShown();
        FRemembered.Geometry = FWindow.saveGeometry();
        Save();
    }
    return QObject::eventFilter(watched, event);
}

void OpenOnceShown(TFrmMain& window)
{
    QTimer::singleShot(0, &window, [&window] {
        auto* button = window.findChild<QPushButton*>(QStringLiteral("btnSwitch"));
        if (button && !window.Session().IsOpen())
            button->click();
    });
}
