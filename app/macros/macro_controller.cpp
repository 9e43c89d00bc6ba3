/*
 * Turns a press or a send-box text into a running plan: Press and Run both go through Start, which
 * hands the plan to the runner, and Ended clears up after each run it reports. The runner reaches
 * the port only through the callbacks the constructor builds. Edits and imports replace the list
 * first and then emit MacrosChanged, so a listener reads the new list.
 */
#include "app/macros/macro_controller.h"

#include "app/dialogs/status_sink.h"
#include "app/macros/macro_runner.h"
#include "app/panel/line_controller.h"
#include "app/ports/port_session.h"
#include "app/send/send_queue.h"
#include "serial/comm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A macro file larger than this is no hand-written list of commands.
constexpr qint64 MaxMacroFileBytes = 4 * 1024 * 1024;

} // namespace

TMacroController::TMacroController(TComm& comm, TPortSession& session, TSendController& send,
    TLineController& line, TStatusSink& status, QObject* parent)
    : QObject(parent)
    , FComm(comm)
    , FSession(session)
    , FSend(send)
    , FStatus(status)
{
    // A false from the first callback ends the macro as PortClosed. Busy covers both stages bytes
    // pass through, the send queue (which may be null) and the port's writer, so a delay or a DTR
    // change does not overtake bytes still going out.
    TMacroPort port {
        [this](const QByteArray& bytes) {
            if (!FSession.IsOpen())
                return false;
            FSend.SendBytes(bytes);
            return true;
        },
        [this] { return (FSend.Queue() && FSend.Queue()->Busy()) || !FComm.SendDataEmpty(); },
        [&line](bool on) { line.SetDtr(on); },
        [&line](bool on) { line.SetRts(on); },
        [&line] { line.SendBreak(); },
    };
    FRunner = std::make_unique<TMacroRunner>(std::move(port));
    connect(FRunner.get(), &TMacroRunner::Ended, this, &TMacroController::Ended);
    // Stops at the close itself; a macro in a long delay or wait would otherwise hold on until its
    // timer fired.
    connect(&session, &TPortSession::StateChanged, this, [this] {
        if (!FSession.IsOpen())
            Stop();
    });
    FSend.SetPlanRunner(this);
}

TMacroController::~TMacroController()
{
    // The send controller holds a bare pointer to this object, so it has to outlive it and be told
    // to let go.
    FSend.SetPlanRunner(nullptr);
}

bool TMacroController::Running() const
{
    return FRunner->Running();
}

QString TMacroController::RunningName() const
{
    return FRunner->Running() ? FRunner->RunningName() : QString();
}

bool TMacroController::Run(const QString& name, const TSendPlan& plan)
{
    return Start(name, plan, -1);
}

// True means the plan was taken, not that it ran to its end: it may already have ended, even on a
// closed port.
bool TMacroController::Start(const QString& name, const TSendPlan& plan, int index)
{
    if (FRunner->Running()) {
        FStatus.Show(QStringLiteral(" STATUS: \"%1\" not run: macro \"%2\" is running")
                         .arg(name, FRunner->RunningName()));
        return false;
    }
    // Set only after the check above, or a refused start would overwrite the running macro's
    // place.
    FRunningIndex = index;
    FRunner->Start(name, plan);
    // A plan with nothing to wait for ends inside the runner's Start, and Ended has then already
    // run. Asking for prompt reads after that would leave the request standing with nobody to
    // withdraw it.
    if (FRunner->Running()) {
        // A {wait} answers the device: its bytes must not sit out the read's quiet time.
        FSession.PromptReads().Want(this, true);
        emit RunningChanged(name);
    }
    return true;
}

void TMacroController::Stop()
{
    FRunner->Stop();
}

void TMacroController::Received(QByteArrayView bytes)
{
    FRunner->Received(bytes);
}

void TMacroController::Press(int index)
{
    // Shortcuts exist for places without a macro: with three macros, the key for index 6 ends
    // here.
    if (index < 0 || index >= static_cast<int>(FMacros.size()))
        return;
    const TMacro& macro = FMacros[static_cast<size_t>(index)];
    if (RunningIndex() == index) {
        Stop();
        return;
    }
    if (!FSession.IsOpen()) {
        FStatus.Show(
            QStringLiteral(" STATUS: Macro \"%1\" not run: the port is closed").arg(macro.Name));
        return;
    }
    // Kept macros were read before; a refusal here is a file changed since.
    const TTokenResult plan = MacroPlan(macro);
    if (!plan.Ok()) {
        FStatus.Show(
            QStringLiteral(" STATUS: Macro \"%1\" not run: %2").arg(macro.Name, plan.Error));
        return;
    }
    Start(macro.Name, plan.Plan, index);
}

void TMacroController::Ended(const TMacroEnd& end)
{
    const QString text = MacroEndText(end);
    if (!text.isEmpty())
        FStatus.Show(text);
    FSession.PromptReads().Want(this, false);
    emit RunningChanged(QString());
}

void TMacroController::SetMacros(std::vector<TMacro> macros)
{
    FMacros = std::move(macros);
    emit MacrosChanged();
    if (!FFile.isEmpty())
        Write(FFile);
}

QStringList TMacroController::UseFile(const QString& path)
{
    QFile file(path);
    TMacroFileRead read;
    if (file.open(QIODevice::ReadOnly)) {
        // Checked before readAll, so an oversized file is not loaded into memory.
        if (file.size() > MaxMacroFileBytes)
            read.Problems
                << QStringLiteral("the file is larger than %1 MiB").arg(MaxMacroFileBytes >> 20);
        else
            read = ReadMacroFile(file.readAll());
    } else if (file.exists()) {
        read.Problems << file.errorString();
    }
    FFile = path;
    FMacros = std::move(read.Macros);
    emit MacrosChanged();
    emit FileChosen(path);
    return read.Problems;
}

void TMacroController::Load(const QString& path)
{
    const QStringList left = UseFile(path);
    if (!left.isEmpty())
        FStatus.Show(
            QStringLiteral(" STATUS: %1 line(s) of the macro file %2 left out; the first: %3")
                .arg(left.size())
                .arg(path, left.first()));
}

bool TMacroController::Export(const QString& path)
{
    return Write(path);
}

bool TMacroController::Write(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure on the
    // way leaves the old file whole.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(MacroFileText(FMacros)) >= 0 && file.commit())
        return true;
    FStatus.Show(QStringLiteral(" STATUS: The macros could not be written to %1: %2")
                     .arg(path, file.errorString()));
    return false;
}
