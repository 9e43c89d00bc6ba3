#pragma once
// What the remembered settings are applied to and follow: the controllers' typed values and
// their signals of the user's choices, and the window for its place, size and closing. The
// window fills it; all of it outlives the settings.

#include <functional>

class QWidget;
class THighlightController;
class THistoryController;
class TLineController;
class TLogController;
class TMacroController;
class TPlotController;
class TPortController;
class TReceiveController;
class TReplyController;
class TSaveFolder;
class TSendController;
class TStatusSink;

struct TSettingsTargets {
    // Its place and size are restored before it is first shown and kept when it closes.
    QWidget& Window;
    TPortController& Port;
    TLineController& Line;
    TReceiveController& Receive;
    TSendController& Send;
    TLogController& Log;
    TSaveFolder& SaveFolder;
    THighlightController& Highlights;
    TPlotController& Plot;
    THistoryController& History;
    TMacroController& Macros;
    TReplyController& Replies;
    TStatusSink& Status;
    // The side panel, which widens the window.
    std::function<bool()> PanelShown;
    std::function<void(bool)> SetPanelShown;
};
