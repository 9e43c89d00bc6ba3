// Times a paced file send of the real window on the other side of a pseudo-terminal: the time
// from the first byte to the last with a char delay, and with a line delay, against a plain loop
// that writes one character (or line) and sleeps as long, in interleaved pairs. Then cancels a
// paced send and counts the file's bytes that still arrive after Cancel, up to a later barrier
// text.
//
// Usage: vandrel-bench-paced-send [pairs, default 5]

#include "app/ports/port_controller.h"
#include "app/window/frm_main.h"
#include "bench_pty.h"
#include "support/form_controls.h"
#include "window_bench.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The 500-byte character file has 499 pauses between its first and last byte, so the plain loop
// needs at least 998 ms for it.
constexpr int CharDelayMs = 2;
// The line file has 50 lines, so 49 pauses lie between the first line and the last: at least 980
// ms in the plain loop.
constexpr int LineDelayMs = 20;

// Reads the master side on a thread of its own, noting when each byte came.
class TArrivals {
public:
    explicit TArrivals(int master)
        : FThread([this, master] { Run(master); })
    {
    }
    // Run sees the flag after at most one poll timeout, about 20 ms. The join keeps the buffers
    // alive until the thread has left them.
    ~TArrivals()
    {
        FStop = true;
        FThread.join();
    }
    QByteArray Bytes() const
    {
        std::lock_guard lock(FMutex);
        return FBytes;
    }
    // One time for each byte, at the same index as in Bytes(). The two calls lock separately, so a
    // caller that wants to match them takes Bytes() first: the times taken later then cover at
    // least those bytes.
    std::vector<TClock::time_point> Times() const
    {
        std::lock_guard lock(FMutex);
        return FTimes;
    }

private:
    void Run(int master)
    {
        char buffer[4096];
        while (!FStop) {
            pollfd fd { master, POLLIN, 0 };
            // The timeout brings the loop back to FStop even when nothing arrives.
            if (poll(&fd, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // Taken before the lock, so that waiting for a reader of the buffers doesn't delay the
            // stamp. Bytes that come in one read share it.
            const auto now = TClock::now();
            if (n <= 0)
                continue;
            std::lock_guard lock(FMutex);
            FBytes.append(buffer, n);
            FTimes.insert(FTimes.end(), size_t(n), now);
        }
    }

    mutable std::mutex FMutex;
    QByteArray FBytes;
    std::vector<TClock::time_point> FTimes;
    std::atomic<bool> FStop = false;
    // Declared last, so the mutex, the buffers and the flag are constructed before the thread
    // starts to use them.
    std::thread FThread;
};

// Gives lines * (width + 2) bytes, since each line ends in CR LF: 50 lines of width 30 make 1600
// bytes. The letter changes from line to line, so a lost or swapped line shows in a comparison.
QByteArray MakeLines(int lines, int width)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(width, char('a' + i % 26)) + "\r\n";
    return text;
}

double SpanMs(const std::vector<TClock::time_point>& times)
{
    return times.size() < 2
        ? 0
        : std::chrono::duration<double, std::milli>(times.back() - times.front()).count();
}

// Waits in an event loop, because the window does its work on this same thread. The condition is
// tested about every millisecond and once more at the end, so false means it still didn't hold
// when the limit ran out.
bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

struct TWindow {
    TSilentDialogs Dialogs;
    TFrmMain Window { Dialogs };
    TFormControls Ui { Window };
    TBenchPty Pty;

    TWindow()
    {
        Window.show();
        Window.Port().SetPortName(QString::fromStdString(Pty.SlaveName()));
        Window.Port().Switch();
    }
    // Runs before the members are destroyed, so the port is switched while the pseudo-terminal
    // still exists.
    ~TWindow() { Window.Port().Switch(); }
    // The delays and the path must be set before the click, which starts the send. Callers then
    // wait with RunUntil.
    void SendFile(const QString& path, int charMs, int lineMs)
    {
        TFormControls::Find<QSpinBox>(Window, "spCharDelay")->setValue(charMs);
        TFormControls::Find<QSpinBox>(Window, "spLineDelay")->setValue(lineMs);
        Ui.edSendFile->setText(path);
        Ui.Button4->click();
    }
};

// The window's paced send: ms from first to last byte; negative when the bytes were wrong.
double MeasureWindow(const QString& path, const QByteArray& sent, int charMs, int lineMs)
{
    TWindow w;
    TArrivals arrivals(w.Pty.Master());
    w.SendFile(path, charMs, lineMs);
    // On a timeout the bytes differ from the sent text, and the result is -1.
    RunUntil([&] { return arrivals.Bytes().size() >= sent.size(); }, 120000);
    return arrivals.Bytes() == sent ? SpanMs(arrivals.Times()) : -1;
}

// The baseline: one piece (a character, or a line), then a sleep, on a thread of its own.
double MeasurePlain(const QByteArray& sent, int charMs, int lineMs)
{
    const TBenchPty pty;
    const int slave = pty.OpenSlave();
    TArrivals arrivals(pty.Master());
    std::thread writer([&] {
        for (qsizetype at = 0; at < sent.size();) {
            // A line piece ends just after its '\n': with width 30 the first runs from 0 to 32.
            // This needs a text that ends in '\n', as MakeLines gives; without one indexOf returns
            // -1 and the end would be 0.
            const qsizetype end = charMs > 0 ? at + 1 : sent.indexOf('\n', at) + 1;
            (void)!::write(slave, sent.constData() + at, size_t(end - at));
            at = end;
            const int pause = charMs + (sent[at - 1] == '\n' ? lineMs : 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    });
    writer.join();
    // The writer is done, but its last bytes may not have been read yet.
    RunUntil([&] { return arrivals.Bytes().size() >= sent.size(); }, 10000);
    const double span = arrivals.Bytes() == sent ? SpanMs(arrivals.Times()) : -1;
    ::close(slave);
    return span;
}

struct TCancel {
    qsizetype TailBytes = -1; // the file's bytes that came after Cancel
    double TailMs = 0; // from Cancel to the last of them
    bool Ok = false;
};

TCancel MeasureCancel(const QString& path, const QByteArray& sent)
{
    TWindow w;
    TArrivals arrivals(w.Pty.Master());
    w.SendFile(path, CharDelayMs, 0);
    // At 2 ms a character the 10000-byte file takes some 20 s, so 200 bytes in is well before its
    // end.
    RunUntil([&] { return arrivals.Bytes().size() >= 200; }, 10000);
    // Stamped before the click, so bytes that arrive while the click is handled count as tail.
    const auto cancelled = TClock::now();
    w.Window.findChild<QPushButton*>(QStringLiteral("btnCancelSend"))->click();
    // Read before the barrier is sent, so that the count covers the file alone.
    const qint64 handed = w.Window.Send().TxCount();
    // The file holds only lowercase letters and line ends, so this text can't be mistaken for part
    // of it.
    w.Ui.Memo2->setPlainText(QStringLiteral("BARRIER"));
    w.Window.Send().SendPane();
    RunUntil([&] { return arrivals.Bytes().endsWith("BARRIER"); }, 10000);
    const QByteArray got = arrivals.Bytes();
    const std::vector<TClock::time_point> times = arrivals.Times();
    TCancel result;
    // Exactly the bytes counted as sent must arrive, in order, and then the barrier.
    result.Ok = got == sent.left(handed) + "BARRIER";
    result.TailBytes = 0;
    // Leaves out the barrier's seven bytes: of 212 received, indexes 0 to 204 are the file's.
    // TailMs is overwritten each time and ends at the last of them.
    for (qsizetype i = 0; i + 7 < got.size(); ++i)
        if (times[size_t(i)] > cancelled) {
            ++result.TailBytes;
            result.TailMs
                = std::chrono::duration<double, std::milli>(times[size_t(i)] - cancelled).count();
        }
    return result;
}

// Sorts its own copy. An even count gives the upper of the two middle values: of four, the third
// smallest.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The 0 keeps a platform already set in the environment. QApplication reads the variable, so
    // this comes first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // atoi gives 0 for text that isn't a number, which max turns into one pair.
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QByteArray chars = MakeLines(10, 48); // 500 bytes
    const QByteArray lines = MakeLines(50, 30);
    const QByteArray longer = MakeLines(200, 48);
    const QString charFile = dir.filePath(QStringLiteral("chars.txt"));
    const QString lineFile = dir.filePath(QStringLiteral("lines.txt"));
    const QString longFile = dir.filePath(QStringLiteral("long.txt"));
    for (const auto& [path, text] : { std::pair { charFile, chars }, std::pair { lineFile, lines },
             std::pair { longFile, longer } }) {
        // Closed at the end of each pass, so the text is on disk before a window opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    std::vector<double> charRatios, lineRatios;
    bool ok = true;
    for (int pair = 0; pair < pairs; ++pair) {
        const double window = MeasureWindow(charFile, chars, CharDelayMs, 0);
        const double plain = MeasurePlain(chars, CharDelayMs, 0);
        const double windowLines = MeasureWindow(lineFile, lines, 0, LineDelayMs);
        const double plainLines = MeasurePlain(lines, 0, LineDelayMs);
        std::printf("char %d ms: window %7.1f ms, plain %7.1f ms; line %d ms: window %7.1f ms, "
                    "plain %7.1f ms\n",
            CharDelayMs, window, plain, LineDelayMs, windowLines, plainLines);
        std::fflush(stdout);
        ok = ok && window > 0 && plain > 0 && windowLines > 0 && plainLines > 0;
        charRatios.push_back(window / plain);
        lineRatios.push_back(windowLines / plainLines);
    }
    const TCancel cancel = MeasureCancel(longFile, longer);
    ok = ok && cancel.Ok;
    std::printf("paced_send char_ratio=%.3f line_ratio=%.3f cancel_tail_bytes=%lld "
                "cancel_tail_ms=%.2f ok=%d\n",
        Median(charRatios), Median(lineRatios), static_cast<long long>(cancel.TailBytes),
        cancel.TailMs, ok ? 1 : 0);
    // The exit status tells only whether the bytes came through right; the ratios and the tail are
    // reported without a limit.
    return ok ? 0 : 1;
}
