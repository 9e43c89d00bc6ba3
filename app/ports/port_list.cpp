#include "app/ports/port_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <dirent.h>

namespace {

struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

QString ReadAttribute(const QString& dir, const char* name)
{
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

bool HasAttribute(const QString& dir, const char* name)
{
    return QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(name));
}

// The legacy 8250 driver registers a fixed number of slots whether or not a UART answers; an empty
// slot reads type 0 (PORT_UNKNOWN), and opening it fails with EIO.
bool IsEmptyUartSlot(const QString& entry)
{
    QFile type(entry + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed() == "0";
}

bool IsSerialPort(const QString& entry)
{
    // Virtual terminals, the console and ptmx have no device behind them.
    const QFileInfo device(entry + QStringLiteral("/device"));
    return (device.isSymLink() || device.isDir()) && !IsEmptyUartSlot(entry);
}

// A USB serial port's device is the interface itself (cdc-acm) or a child of it (usb-serial);
// the USB device, which carries the strings, is the interface's parent.
void ReadUsbAttributes(const QString& entry, TPortEntry& port)
{
    QString dir = QFileInfo(entry + QStringLiteral("/device")).canonicalFilePath();
    for (int level = 0; level < 4 && !dir.isEmpty() && dir != QLatin1String("/"); ++level) {
        if (port.Interface.isEmpty() && HasAttribute(dir, "bInterfaceNumber"))
            port.Interface = ReadAttribute(dir, "bInterfaceNumber");
        if (HasAttribute(dir, "idVendor")) {
            port.Product = ReadAttribute(dir, "product");
            port.Manufacturer = ReadAttribute(dir, "manufacturer");
            port.SerialNumber = ReadAttribute(dir, "serial");
            return;
        }
        dir = QFileInfo(dir).path();
    }
    port.Interface.clear(); // an interface number means nothing without its device
}

// The entry names of a directory; nothing when it cannot be read to the end.
std::optional<QStringList> ReadEntryNames(const QString& root)
{
    const std::unique_ptr<DIR, TDirCloser> dir(opendir(QFile::encodeName(root).constData()));
    if (!dir)
        return std::nullopt;
    QStringList names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
        errno = 0;
    }
    if (errno != 0)
        return std::nullopt;
    return names;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype DigitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && IsDigit(text[from]))
        ++from;
    return from;
}

// Compares two runs of digits as numbers of any length.
int CompareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int CompareNatural(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const qsizetype endA = DigitRunEnd(a, i), endB = DigitRunEnd(b, j);
            if (const int order = CompareNumbers(a.sliced(i, endA - i), b.sliced(j, endB - j)))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const char16_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype restA = a.size() - i, restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

} // namespace

QString TPortEntry::Description() const
{
    QStringList parts;
    if (!Product.isEmpty())
        parts << Product;
    if (!Manufacturer.isEmpty())
        parts << QLatin1Char('(') + Manufacturer + QLatin1Char(')');
    if (!SerialNumber.isEmpty())
        parts << SerialNumber;
    return parts.join(QLatin1Char(' '));
}

QString TPortEntry::DisplayText() const
{
    const QString description = Description();
    return description.isEmpty() ? Path : Path + QStringLiteral(" \u2014 ") + description;
}

bool PortNameLess(const QString& a, const QString& b)
{
    const int order = CompareNatural(a, b);
    return order != 0 ? order < 0 : a < b;
}

TPortEntry DescribePort(const QString& sysfsRoot, const QString& sysfsName)
{
    TPortEntry port;
    // sysfs spells a "/" in a device name as "!" (a tty under /dev/serial/... and the like).
    port.Path
        = QStringLiteral("/dev/") + QString(sysfsName).replace(QLatin1Char('!'), QLatin1Char('/'));
    ReadUsbAttributes(sysfsRoot + QLatin1Char('/') + sysfsName, port);
    return port;
}

std::optional<std::vector<TPortEntry>> ScanPorts(const QString& sysfsRoot)
{
    const std::optional<QStringList> names = ReadEntryNames(sysfsRoot);
    if (!names)
        return std::nullopt;
    std::vector<TPortEntry> ports;
    for (const QString& name : *names)
        if (IsSerialPort(sysfsRoot + QLatin1Char('/') + name))
            ports.push_back(DescribePort(sysfsRoot, name));
    std::sort(ports.begin(), ports.end(),
        [](const TPortEntry& a, const TPortEntry& b) { return PortNameLess(a.Path, b.Path); });
    return ports;
}

std::vector<TPortEntry> ListPorts(const QString& sysfsRoot)
{
    return ScanPorts(sysfsRoot).value_or(std::vector<TPortEntry> {});
}

void EnumComPorts(QStringList& Ports, const QString& sysfsRoot)
{
    const std::optional<std::vector<TPortEntry>> ports = ScanPorts(sysfsRoot);
    if (!ports)
        return;
    QStringList found;
    for (const TPortEntry& port : *ports)
        found.append(port.Path);
    Ports = found;
}
