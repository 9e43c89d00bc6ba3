// Fitting a status to the status line's width: the names give way first, in their order, and the
// words after them stay whole while they fit. Widths here are in characters.

#include "app/window/status_line.h"

#include <gtest/gtest.h>

namespace {

int Characters(const QString& text)
{
    return static_cast<int>(text.size());
}

TStatusText PortOpened(const QString& port)
{
    return TStatusText(QStringLiteral(" STATUS: "))
        .AddName(port)
        .Add(QStringLiteral(" Opened 115200 None 8 1"));
}

TEST(StatusLine, NamesGiveWayBeforeTheWordsAfterThem)
{
    const QString byId
        = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3-if00-port0");
    const TStatusText sending = TStatusText(QStringLiteral(" STATUS: Sending \""))
                                    .AddName(QStringLiteral("firmware-image.bin"))
                                    .Add(QStringLiteral("\": 1024 of 65536 bytes, 2 s left"));
    const TStatusText both = TStatusText(QStringLiteral(" "))
                                 .AddName(QStringLiteral("/dev/ttyUSB0"))
                                 .Add(QStringLiteral(" logs to "))
                                 .AddName(QStringLiteral("/home/capture.txt"))
                                 .Add(QStringLiteral(" ok"));
    const struct {
        TStatusText status;
        int room;
        QString shown;
    } rows[] = {
        { PortOpened(QStringLiteral("/dev/ttyUSB0")), 44,
            QStringLiteral(" STATUS: /dev/ttyUSB0 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("/dev/ttyUSB0")), 43,
            QStringLiteral(" STATUS: /dev/\u2026yUSB0 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("/dev/ttyUSB0")), 42,
            QStringLiteral(" STATUS: /dev/\u2026USB0 Opened 115200 None 8 1") },
        // Past its least form with its head the port loses the head, then only the end is cut.
        { PortOpened(QStringLiteral("/dev/ttyUSB0")), 41,
            QStringLiteral(" STATUS: \u2026/ttyUSB0 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("/dev/ttyUSB0")), 37,
            QStringLiteral(" STATUS: \u2026USB0 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("/dev/ttyUSB0")), 30,
            QStringLiteral(" STATUS: \u2026USB0 Opened 115200 \u2026") },
        { PortOpened(byId), 50,
            QStringLiteral(" STATUS: /dev/\u20263-if00-port0 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("rfc2217://labhost.example.org:2000")), 50,
            QStringLiteral(" STATUS: rfc2217://\u2026rg:2000 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("rfc2217://labhost.example.org:2000")), 48,
            QStringLiteral(" STATUS: rfc2217://\u2026:2000 Opened 115200 None 8 1") },
        { PortOpened(QStringLiteral("tcp://[fe80::2]:4001")), 44,
            QStringLiteral(" STATUS: tcp://\u2026:4001 Opened 115200 None 8 1") },
        { sending, 55,
            QStringLiteral(" STATUS: Sending \"\u2026.bin\": 1024 of 65536 bytes, 2 s left") },
        // A plain text has nothing to shorten but its end.
        { QStringLiteral(" STATUS: COM Port Lost, waiting for it to return"), 48,
            QStringLiteral(" STATUS: COM Port Lost, waiting for it to return") },
        { QStringLiteral(" STATUS: COM Port Lost, waiting for it to return"), 30,
            QStringLiteral(" STATUS: COM Port Lost, waiti\u2026") },
        // The first name reaches its least form before the second gives anything.
        { both, 41, QStringLiteral(" /dev/\u2026yUSB0 logs to /home/capture.txt ok") },
        { both, 40, QStringLiteral(" /dev/\u2026USB0 logs to /home/capture.txt ok") },
        { both, 37, QStringLiteral(" \u2026tyUSB0 logs to /home/capture.txt ok") },
        { both, 34, QStringLiteral(" \u2026USB0 logs to /home/\u2026pture.txt ok") },
        { both, 28, QStringLiteral(" \u2026USB0 logs to \u2026pture.txt ok") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status.Text().toStdString() + " in " + std::to_string(row.room));
        EXPECT_EQ(
            FitStatus(row.status, row.room, Characters).toStdString(), row.shown.toStdString());
    }
}

// At every width the shown text fits, and the words after the port are whole whenever the
// port's least form leaves room for them.
TEST(StatusLine, EveryWidthFitsAndKeepsTheWordsWhileTheyFit)
{
    const TStatusText status = PortOpened(QStringLiteral("/dev/serial/by-id/usb-Maker_Board-if00"));
    const QString words = QStringLiteral(" Opened 115200 None 8 1");
    const int least = Characters(QStringLiteral(" STATUS: \u2026if00") + words);
    for (int room = 1; room <= Characters(status.Text()) + 2; ++room) {
        SCOPED_TRACE(room);
        const QString shown = FitStatus(status, room, Characters);
        EXPECT_LE(Characters(shown), room);
        EXPECT_EQ(shown.endsWith(words), room >= least);
        EXPECT_EQ(shown == status.Text(), room >= Characters(status.Text()));
    }
}

// A name outside the basic plane is never cut inside a character.
TEST(StatusLine, ShorteningKeepsCharactersWhole)
{
    const QString name = QString::fromUtf8("/home/\xF0\x9F\x93\x9F\xF0\x9F\x93\x9F\xF0\x9F\x93\x9F"
                                           "\xF0\x9F\x93\x9F\xF0\x9F\x93\x9F.log");
    const TStatusText status
        = TStatusText(QStringLiteral(" STATUS: Logging stopped: could not write "))
              .AddName(name)
              .Add(QStringLiteral(": No space left on device"));
    for (int room = 1; room <= Characters(status.Text()); ++room) {
        const QString shown = FitStatus(status, room, Characters);
        EXPECT_TRUE(QStringView(shown).isValidUtf16()) << room << ": " << shown.toStdString();
    }
}

} // namespace
