#pragma once
// The macros in use and the one running: their file (read at start, written at each edit, or
// another one imported), the runner that sends their steps through the send controller's queue,
// and the status line's word on a refusal or an end that is not normal. The send box's texts
// with tokens that wait run here too, under the name "Send box", one at a time with the macros.

#include "app/macros/macro.h"
#include "app/send/send_controller.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TComm;
class TLineController;
class TMacroRunner;
class TPortSession;
class TStatusSink;
struct TMacroEnd;

class TMacroController : public QObject, public TPlanRunner {
    Q_OBJECT
public:
    TMacroController(TComm& comm, TPortSession& session, TSendController& send,
        TLineController& line, TStatusSink& status, QObject* parent = nullptr);
    ~TMacroController() override;

    bool Running() const override;
    bool Run(const QString& name, const TSendPlan& plan) override;
    // The running macro's name, empty when none runs.
    QString RunningName() const;
    // The running macro's place in the list; -1 when none runs or the send box's text does.
    int RunningIndex() const { return Running() ? FRunningIndex : -1; }
    void Stop();
    // Received bytes, for a running {wait}.
    void Received(QByteArrayView bytes);

    const std::vector<TMacro>& Macros() const { return FMacros; }
    // Runs the macro at `index` (its button, Ctrl+1 ...); pressing the running one stops it.
    void Press(int index);
    // Replaces the macros and writes them to the file in use.
    void SetMacros(std::vector<TMacro> macros);

    // Reads the macros from `path`, which is in use from now on: edits are written to it. A
    // missing file is an empty list. Gives the lines left out, named.
    QStringList UseFile(const QString& path);
    // UseFile at start: the lines left out are told in the status line.
    void Load(const QString& path);
    const QString& File() const { return FFile; }
    // Writes the macros to `path`; the file in use stays. False, said in the status line, when
    // it cannot be written.
    bool Export(const QString& path);

signals:
    void MacrosChanged();
    // A macro started or ended; the name is empty when none runs now.
    void RunningChanged(const QString& name);
    // Another file is in use.
    void FileChosen(const QString& path);

private:
    bool Start(const QString& name, const TSendPlan& plan, int index);
    void Ended(const TMacroEnd& end);
    bool Write(const QString& path);

    TComm& FComm;
    TPortSession& FSession;
    TSendController& FSend;
    TStatusSink& FStatus;
    std::unique_ptr<TMacroRunner> FRunner;
    std::vector<TMacro> FMacros;
    QString FFile;
    int FRunningIndex = -1;
};
