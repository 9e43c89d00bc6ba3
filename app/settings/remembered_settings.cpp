/*
 * Moves the remembered settings between a TRememberedSettings and QSettings, checking each value
 * on the way in. Load and Save expand the same macro list, so a line there is read and written
 * under one key. A rule's Read gives nothing for a value it refuses, and ReadValue then takes that
 * member's default.
 */
#include "app/settings/remembered_settings.h"

#include <QDir>

namespace {

template <typename T, typename Rule>
T ReadValue(const QSettings& settings, const char* key, const Rule& rule, const T& fallback)
{
    const auto read = rule.Read(settings.value(QLatin1String(key)));
    // The cast narrows the qint64 of a range rule to the member's type, so a rule's range must fit
    // that type.
    return read ? static_cast<T>(*read) : fallback;
}

} // namespace

std::optional<bool> TFlagRule::Read(const QVariant& value) const
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // The comparison minds case: True or 1 in the file is refused and gives the default.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> TRangeRule::Read(const QVariant& value) const
{
    // Read from a file, a number arrives as text; set in this run, it keeps its type.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        break;
    default:
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    // Out of range is refused, not clamped: 5 for receive/autoClearRows, whose least is 10, gives
    // the default 50.
    if (!ok || number < Least || number > Most)
        return std::nullopt;
    return number;
}

std::optional<QString> TTextRule::Read(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> TFolderRule::Read(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString folder = value.toString();
    // Empty text is refused here too, and the empty default of the save folder takes its place.
    if (!folder.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

std::optional<QByteArray> TBytesRule::Read(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void TRememberedSettings::Load(const QSettings& settings)
{
    // Fallbacks come from a fresh object, so a refused value never leaves the member's earlier
    // content standing.
    const TRememberedSettings defaults;
#define VANDREL_LOAD(type, name, key, initial, rule)                                               \
    name = ReadValue<type>(settings, key, rule, defaults.name);
    VANDREL_REMEMBERED_SETTINGS(VANDREL_LOAD)
#undef VANDREL_LOAD
}

void TRememberedSettings::Save(QSettings& settings) const
{
#define VANDREL_SAVE(type, name, key, initial, rule)                                               \
    settings.setValue(QLatin1String(key), (rule).Write(name));
    VANDREL_REMEMBERED_SETTINGS(VANDREL_SAVE)
#undef VANDREL_SAVE
}

QString DefaultSettingsFile()
{
    // The native format is the INI format on Linux, and the one whose file ends in ".conf".
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vandrel"),
        QStringLiteral("Vandrel"))
        .fileName();
}
