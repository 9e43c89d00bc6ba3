// Times the auto-reply rules of the real window on the other side of a pseudo-terminal: from the
// last byte of a prompt written at the master to the first byte of the reply read there, over
// 1,000 prompts, against a plain read-match-write loop on a pseudo-terminal of its own. The two
// take turns in interleaved rounds. Prompts come 60 ms apart, under the rules' runaway limit.
//
// Usage: vandrel-bench-reply [prompts, default 1000] [rounds, default 10]

#include "app/ports/port_controller.h"
#include "app/replies/reply_controller.h"
#include "app/window/frm_main.h"
#include "bench_pty.h"
#include "support/form_controls.h"
#include "window_bench.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

const QByteArray Prompt = "\r\nlogin: ";
const QByteArray Reply = "admin\r";
constexpr auto PromptGap = std::chrono::milliseconds(60);

// Reads from `fd` until `count` bytes came or `limit` passed; the time the first came.
bool ReadReply(int fd, TClock::time_point limit, TClock::time_point& first)
{
    QByteArray got;
    while (got.size() < Reply.size() && TClock::now() < limit) {
        pollfd poller { fd, POLLIN, 0 };
        if (poll(&poller, 1, 50) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        if (got.isEmpty())
            first = TClock::now();
        got.append(buffer, n);
    }
    return got == Reply;
}

// The device's side: writes the prompt, waits for the reply, `count` times. Latencies in ms;
// empty when a reply did not come right.
std::vector<double> Drive(int master, int count)
{
    std::vector<double> latencies;
    auto next = TClock::now();
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_until(next);
        next = TClock::now() + PromptGap;
        if (::write(master, Prompt.constData(), size_t(Prompt.size())) != Prompt.size())
            return {};
        const auto written = TClock::now();
        TClock::time_point first;
        if (!ReadReply(master, written + std::chrono::seconds(5), first))
            return {};
        latencies.push_back(std::chrono::duration<double, std::milli>(first - written).count());
    }
    return latencies;
}

// The baseline: a plain loop that reads the slave, looks for the prompt in what it holds and
// writes the reply.
std::vector<double> MeasurePlain(int count)
{
    const TBenchPty pty;
    const int slave = pty.OpenSlave();
    std::atomic<bool> stop = false;
    std::thread program([&] {
        QByteArray window;
        while (!stop) {
            pollfd poller { slave, POLLIN, 0 };
            if (poll(&poller, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(slave, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            window.append(buffer, n);
            for (qsizetype at; (at = window.indexOf("login: ")) >= 0;) {
                window.remove(0, at + 7);
                if (::write(slave, Reply.constData(), size_t(Reply.size())) != Reply.size())
                    return;
            }
            if (window.size() > 4096)
                window.remove(0, window.size() - 4096);
        }
    });
    std::vector<double> latencies = Drive(pty.Master(), count);
    stop = true;
    program.join();
    ::close(slave);
    return latencies;
}

// The window with one rule answering the prompt; the driver runs on its own thread while the
// window's thread runs its event loop.
std::vector<double> MeasureWindow(int count)
{
    TSilentDialogs dialogs;
    TFrmMain window { dialogs };
    TFormControls ui { window };
    TBenchPty pty;
    window.show();
    window.Port().SetPortName(QString::fromStdString(pty.SlaveName()));
    window.Port().Switch();
    window.Replies().SetRules({ { true, TReplyRule::TKind::Text, QStringLiteral("login: "),
        QStringLiteral("admin\\r") } });
    window.Replies().SetOn(true);
    std::vector<double> latencies;
    std::atomic<bool> done = false;
    std::thread driver([&] {
        latencies = Drive(pty.Master(), count);
        done = true;
    });
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    driver.join();
    if (!window.Replies().On())
        latencies.clear(); // the runaway limit took it off: the prompts came too fast
    window.Port().Switch();
    return latencies;
}

double Percentile(std::vector<double> values, double part)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(part * double(values.size())));
    return values[at];
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int prompts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = std::min(prompts, argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
    std::vector<double> window, plain;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        const int count = prompts / rounds + (round < prompts % rounds ? 1 : 0);
        const std::vector<double> ours = MeasureWindow(count);
        const std::vector<double> theirs = MeasurePlain(count);
        ok = ok && int(ours.size()) == count && int(theirs.size()) == count;
        std::printf("round %d: window p50 %.3f ms, plain p50 %.3f ms\n", round,
            Percentile(ours, 0.5), Percentile(theirs, 0.5));
        std::fflush(stdout);
        window.insert(window.end(), ours.begin(), ours.end());
        plain.insert(plain.end(), theirs.begin(), theirs.end());
    }
    const double p50 = Percentile(window, 0.5);
    const double p99 = Percentile(window, 0.99);
    const double base = Percentile(plain, 0.5);
    const double ratio = base > 0 ? p50 / base : 0;
    std::printf("plain p50_ms=%.3f p99_ms=%.3f\n", base, Percentile(plain, 0.99));
    std::printf(
        "reply p50_ms=%.3f p99_ms=%.3f reply_p50_ratio=%.2f ok=%d\n", p50, p99, ratio, ok ? 1 : 0);
    return ok ? 0 : 1;
}
