#pragma once
// What the window benchmarks share: dialogs that only report, the data they feed, and the
// process's memory figures.

#include "app/dialogs/dialogs.h"
#include "app/panel/line_controller.h"
#include "app/send/send_controller.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

class TSilentDialogs : public TDialogs {
public:
    void MessageBox(QWidget*, const QString& caption, const QString& text, TMessageIcon,
        const QString&) override
    {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
    QString OpenFileName(QWidget*) override { return {}; }
    QString ExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

// Printable lines of 70 characters ended by CR LF, or pseudo-random bytes.
inline QByteArray MakeFeed(bool random, qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < size; ++i) {
        if (random) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            data[i] = char(state);
        } else {
            const qsizetype column = i % 72;
            data[i] = column == 70 ? '\r'
                : column == 71     ? '\n'
                                   : char('!' + (i / 72 + column) % 94);
        }
    }
    return data;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM), 0 when missing.
inline long ProcStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

// Starts VmHWM afresh from the present size.
inline void ResetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
