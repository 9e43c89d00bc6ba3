// A network port that cannot be opened: the error box names the system's reason, or a reason
// of its own where the errno alone would mislead.

#include "window_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct TNetFailureCase {
    QString Name;
    QString Detail;
};

// A loopback port held bound but not listening: connecting to it is refused.
class THeldPort {
public:
    THeldPort()
    {
        FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
    }
    ~THeldPort() { close(FFd); }
    uint16_t Port() const { return FPort; }

private:
    int FFd = -1;
    uint16_t FPort = 0;
};

} // namespace

TEST_F(WindowTest, ANetworkPortThatCannotBeOpenedSaysWhy)
{
    MakeWindow();
    THeldPort held;
    const TNetFailureCase cases[] = {
        { QStringLiteral("rfc2217://127.0.0.1:%1").arg(held.Port()),
            QStringLiteral("Connection refused") },
        { QStringLiteral("tcp://127.0.0.1"),
            QStringLiteral("A network port name reads rfc2217://HOST:PORT or tcp://HOST:PORT "
                           "(an IPv6 address in brackets)") },
    };
    for (const TNetFailureCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        FDialogs.Boxes.clear();
        Ui().ComboBox1->addItem(c.Name);
        Pick(Ui().ComboBox1, Ui().ComboBox1->count() - 1);
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !FDialogs.Boxes.empty(); }))
            << "the open goes on a worker";
        ASSERT_EQ(FDialogs.Boxes.size(), 1u);
        EXPECT_EQ(FDialogs.Boxes[0].Text, QStringLiteral("Error opening serial port."));
        EXPECT_EQ(FDialogs.Boxes[0].Detail, c.Detail);
        EXPECT_FALSE(Window().Comm1().IsOpen());
    }
}
