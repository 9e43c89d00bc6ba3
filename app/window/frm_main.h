#pragma once
// TFrmMain: the terminal window. It drives one port component, comm1, keeps the base window's
// widgets and hands them to the controllers it makes and wires; its own handlers, named for
// control and event, are the ones the controllers do not take.

#include "app/panel/flow_control.h"
#include "app/ports/port_identity.h"
#include "app/settings/settings_targets.h"
#include "app/window/form_geometry.h"
#include "app/window/status_line.h"
#include "serial/comm.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace Ui {
class TFrmMain;
}
class QKeyEvent;
class QAction;
class QMenu;
class QPushButton;
class TDialogs;
class TLineController;
class TPlotController;
class TPortController;
class TPortEvents;
class TPortSession;
class TSendController;
class THistoryController;
class TMacroController;
class TReceiveController;
class TReplyController;
class THighlightController;
class TStatusSink;
class TWindowGuard;
class TWindowStatus;
class TFindBar;
class TSendSection;
class TLineSection;
class TPortSection;
class TLogController;
class TReceiveSection;
class TSaveFolder;
class TSidePanel;

// What the window takes from its surroundings; tests replace each.
struct TFrmMainOptions {
    QString SysfsRoot = QStringLiteral("/sys/class/tty");
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    QString SaveFolder; // empty: $HOME/COMRec/
    TCommEnvironment CommEnvironment = {};
    QString ByIdFolder = QString::fromLatin1(DefaultByIdFolder);
    int PortWatchMs = 500; // the port list's scan while the port is closed
    int ReconnectCheckMs = 250;
};

// Standard window commands of the system menu, and the one the window adds.
constexpr quint32 SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                  SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120, SC_ABOUT = 0xF200;

class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(TDialogs& dialogs, TFrmMainOptions options = {}, QWidget* parent = nullptr);
    ~TFrmMain() override;

    TComm& Comm1() { return comm1; }
    TPortEvents& Events() { return *FEvents; }
    TPortSession& Session() { return *FSession; }
    TSendController& Send() { return *FSend; }
    THistoryController& History() { return *FHistory; }
    TMacroController& Macros() { return *FMacros; }
    TReplyController& Replies() { return *FReplies; }
    THighlightController& Highlights() { return *FHighlights; }
    TLineController& Line() { return *FLine; }
    TPlotController& Plot() { return *FPlot; }
    TPortController& Port() { return *FPort; }
    TReceiveController& Receive() { return *FReceive; }
    QMenu& SystemMenu() { return *FSystemMenu; }
    bool Pinned() const { return OnTop; }
    // The client size the form file gives the window.
    QSize BaseClientSize() const { return FBaseClient; }
    // The whole status text; the line itself may show it elided.
    QString StatusText() const;
    // The status line, for what the window's surroundings have to say.
    TStatusSink& Status();
    // What the remembered settings are applied to and follow.
    TSettingsTargets SettingsTargets();

    void BitBtn1Click();
    void Button8Click();
    void SpeedButton1Click();
    // The system-command handler: the system's commands and the window's own.
    void WMSysCommand(quint32 command);

    // The side panel. The setter acts as the user's change would.
    bool PanelShown() const { return FPanelShown; }
    void SetPanelShown(bool shown);
    TSidePanel& SidePanel() { return *FSidePanel; }
    // The receive pane's context menu: Copy, Select All, Find..., Clear, Save Data; owned by the
    // caller.
    QMenu* CreatePaneMenu(QWidget* parent);

    TLogController& Log() { return *FLog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ConnectHandlers();
    void BuildSystemMenu();
    void BuildPaneTools();
    void PlacePanel2Anchors();
    void UpdateLeastSize();

    // The side panel and the controllers (frm_main_panel.cpp).
    void BuildSidePanel();
    void BuildControllers();
    void ConnectPortEvents();

    TDialogs& FDialogs;
    TFrmMainOptions FOptions;
    std::unique_ptr<Ui::TFrmMain> ui;
    TComm comm1;
    std::unique_ptr<TWindowGuard> FGuard;
    std::unique_ptr<TWindowStatus> FStatus;
    std::unique_ptr<TPortEvents> FEvents;
    std::unique_ptr<TPortSession> FSession;
    std::unique_ptr<TPortController> FPort;
    std::unique_ptr<TLineController> FLine;
    std::unique_ptr<TSendController> FSend;
    std::unique_ptr<TPlotController> FPlot;
    std::unique_ptr<THistoryController> FHistory;
    std::unique_ptr<TMacroController> FMacros;
    std::unique_ptr<TReplyController> FReplies;
    std::unique_ptr<THighlightController> FHighlights;
    std::unique_ptr<TReceiveController> FReceive;
    std::unique_ptr<TSaveFolder> FSaveFolder;
    std::array<QPixmap, 2> ImageList1;
    QMenu* FSystemMenu = nullptr; // owned by the window
    TFindBar* FFindBar = nullptr; // owned by the receive pane

    // From the form file, before any resize: what the bottom row keeps as it grows.
    QSize FBaseClient;
    int FMemo2RightGap = 0;
    int FExitRightOffset = 0;
    QPushButton* btnMore = nullptr; // owned by the window, as the panel and its sections
    QAction* FPanelAction = nullptr;
    TSidePanel* FSidePanel = nullptr;
    TLineSection* FLineSection = nullptr;
    TPortSection* FPortSection = nullptr;
    TReceiveSection* FReceiveSection = nullptr;
    std::unique_ptr<TLogController> FLog;
    TSendSection* FSendSection = nullptr;
    bool FPanelShown = false;

    bool OnTop = false;
};
