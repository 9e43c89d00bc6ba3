#pragma once
// What the window benchmarks share: dialogs that only report, and the process's memory figures.

#include "app/window/dialogs.h"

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
