#pragma once
// What the window remembers between runs, and how each value is read back from the settings
// file. Reading never fails as a whole: a value that is missing, out of range or of a foreign
// kind takes its own default, and the others are kept.

#include "app/base/line_limits.h"
#include "app/settings/setting_names.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// How one value is kept in the file. Read answers nothing for a value it does not accept.
struct TFlagRule {
    std::optional<bool> Read(const QVariant& value) const;
    QVariant Write(bool value) const { return value; }
};

struct TRangeRule {
    qint64 Least;
    qint64 Most;
    std::optional<qint64> Read(const QVariant& value) const;
    QVariant Write(qint64 value) const { return value; }
};

template <typename E> struct TWordRule {
    const TWordList<E>& Words;
    std::optional<E> Read(const QVariant& value) const
    {
        return value.typeId() == QMetaType::QString ? Words.Find(value.toString()) : std::nullopt;
    }
    QVariant Write(E value) const { return Words.Word(value); }
};

inline TRangeRule RangeRule(qint64 least, qint64 most)
{
    return { least, most };
}
template <typename E> TWordRule<E> WordRule(const TWordList<E>& words)
{
    return { words };
}

struct TTextRule {
    std::optional<QString> Read(const QVariant& value) const;
    QVariant Write(const QString& value) const { return value; }
};

// An absolute folder, kept with the trailing "/" the window shows; empty means the default folder.
struct TFolderRule {
    std::optional<QString> Read(const QVariant& value) const;
    QVariant Write(const QString& value) const { return value; }
};

struct TBytesRule {
    std::optional<QByteArray> Read(const QVariant& value) const;
    QVariant Write(const QByteArray& value) const { return value; }
};

// Every remembered value, one line each: type, member, key in the file, default, rule.
// Adding a setting is adding its line here.
#define VANDREL_REMEMBERED_SETTINGS(X)                                                             \
    X(QString, PortPath, "port/path", QString(), TTextRule())                                      \
    X(QString, PortSerialNumber, "port/serialNumber", QString(), TTextRule())                      \
    X(QString, PortInterface, "port/interface", QString(), TTextRule())                            \
    X(QString, PortById, "port/byId", QString(), TTextRule())                                      \
    X(bool, Reconnect, "port/reconnect", true, TFlagRule())                                        \
    X(uint32_t, BaudRate, "line/baudRate", 9600, RangeRule(LeastBaudRate, MostBaudRate))           \
    X(TParity, Parity, "line/parity", TParity::None, WordRule(ParityWords()))                      \
    X(TByteSize, ByteSize, "line/dataBits", TByteSize::_8, WordRule(DataBitsWords()))              \
    X(TStopBits, StopBits, "line/stopBits", TStopBits::_1, WordRule(StopBitsWords()))              \
    X(TFlowControl, Flow, "line/flowControl", TFlowControl::XonXoff, WordRule(FlowWords()))        \
    X(bool, Dtr, "line/dtr", true, TFlagRule())                                                    \
    X(bool, Rts, "line/rts", true, TFlagRule())                                                    \
    X(bool, ReceiveHex, "receive/hex", false, TFlagRule())                                         \
    X(bool, AutoClear, "receive/autoClear", true, TFlagRule())                                     \
    X(QString, SaveFolder, "receive/saveFolder", QString(), TFolderRule())                         \
    X(bool, Logging, "receive/log", false, TFlagRule())                                            \
    X(QString, LogFile, "receive/logFile", QString(), TTextRule())                                 \
    X(bool, Timestamps, "receive/timestamps", false, TFlagRule())                                  \
    X(int, PacketGapMs, "receive/packetGapMs", DefaultPacketGapMs,                                 \
        RangeRule(LeastPacketGapMs, MostPacketGapMs))                                              \
    X(bool, ShowSent, "receive/showSent", false, TFlagRule())                                      \
    X(int, AutoClearRows, "receive/autoClearRows", DefaultAutoClearRows,                           \
        RangeRule(LeastAutoClearRows, MostAutoClearRows))                                          \
    X(bool, Terminal, "receive/terminal", false, TFlagRule())                                      \
    X(int, HexRows, "receive/hexRows", 0, RangeRule(-1, 32))                                       \
    X(bool, HexOffsets, "receive/hexOffsets", false, TFlagRule())                                  \
    X(QString, HighlightRules, "highlight/rules", QString(), TTextRule())                          \
    X(bool, SendHex, "send/hex", false, TFlagRule())                                               \
    X(int, AutoSendInterval, "send/interval", 1000, RangeRule(1, 100000000))                       \
    X(TLineEnd, LineEnd, "send/lineEnd", TLineEnd::None, WordRule(LineEndWords()))                 \
    X(bool, Escapes, "send/escapes", false, TFlagRule())                                           \
    X(int, CharDelay, "send/charDelay", 0, RangeRule(0, MostDelayMs))                              \
    X(int, LineDelay, "send/lineDelay", 0, RangeRule(0, MostDelayMs))                              \
    X(bool, BackspaceDel, "send/backspaceDel", true, TFlagRule())                                  \
    X(QString, MacroFile, "macros/file", QString(), TTextRule())                                   \
    X(bool, PanelShown, "window/panelShown", false, TFlagRule())                                   \
    X(QByteArray, Geometry, "window/geometry", QByteArray(), TBytesRule())                         \
    X(QByteArray, PlotGeometry, "plot/geometry", QByteArray(), TBytesRule())

// A plain value: default-constructed, it holds the first start's settings.
struct TRememberedSettings {
#define VANDREL_MEMBER(type, name, key, initial, rule) type name = initial;
    VANDREL_REMEMBERED_SETTINGS(VANDREL_MEMBER)
#undef VANDREL_MEMBER

    // Replaces every value by the file's, or by its default where the file's is not accepted.
    void Load(const QSettings& settings);
    // Writes every value; QSettings writes the file later or at sync().
    void Save(QSettings& settings) const;

    bool operator==(const TRememberedSettings&) const = default;
};

// The usual settings file: ~/.config/Vandrel/Vandrel.conf (following XDG_CONFIG_HOME).
QString DefaultSettingsFile();
