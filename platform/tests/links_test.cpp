// The stand-ins the pod links use: registry values in their file, host
// serial ports (a pseudo-terminal, which refuses the modem lines), UDP
// sockets on a loopback address, and simulated parallel ports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/portio.h"
#include "platform/registry.h"
#include "platform/serial.h"
#include "platform/udp.h"
#include "tests/support/scratch_dir.h"

namespace {

class LinksTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KIVDEBUG_HOME", dir.path().c_str(), 1); }
    void TearDown() override
    {
        ::unsetenv("KIVDEBUG_HOME");
        ::unsetenv("VT_COM7");
    }
    test_support::ScratchDir dir{"vt-links"};
};

TEST_F(LinksTest, RegistryValuesKeepTheirTypesAndBlanks)
{
    const char* key = "Software\\Maker\\Item";
    EXPECT_FALSE(registry_read_integer(key, "n"));
    ASSERT_TRUE(registry_write_integer(key, "n", -2));
    ASSERT_TRUE(registry_write_string(key, "s", "  two words "));
    ASSERT_TRUE(registry_write_string(key, "digits", "00000001"));
    EXPECT_EQ(registry_read_integer(key, "n"), -2);
    EXPECT_EQ(registry_read_string(key, "s"), "  two words ");
    // A value of the other type is not read as this one.
    EXPECT_FALSE(registry_read_string(key, "n"));
    EXPECT_FALSE(registry_read_integer(key, "digits"));
    EXPECT_FALSE(registry_write_string(key, "bad", "a\nb"));
    EXPECT_EQ(registry_value_names(key), (std::vector<std::string>{"n", "s", "digits"}));
    ASSERT_TRUE(registry_delete_value(key, "s"));
    EXPECT_FALSE(registry_read_string(key, "s"));
    EXPECT_EQ(registry_path(), (dir.path() / "REGISTRY.INI").string());
}

TEST_F(LinksTest, APseudoTerminalServesAsASerialPort)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ::setenv("VT_COM7", ::ptsname(master), 1);
    EXPECT_EQ(serial_port_path(7), ::ptsname(master));
    EXPECT_TRUE(serial_port_present(7));
    std::string error;
    std::shared_ptr<SerialDevice> port = serial_open(7, error);
    ASSERT_TRUE(port) << error;
    ASSERT_TRUE(port->configure(SerialSettings{115200, 'N', 8, 1}));
    // The terminal refuses the modem lines; the port stays usable.
    port->set_rts(true);
    port->set_dtr(true);
    // Raw both ways: no echo, no translation of CR, LF or 0xFF.
    const uint8_t out[] = {0x0D, 0x0A, 0xFF, 0x03};
    ASSERT_TRUE(port->write(out));
    ASSERT_TRUE(port->drain(1'000'000));
    uint8_t got[8] = {};
    ssize_t n = 0;
    for (int i = 0; i < 50 && n < 4; ++i) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            ssize_t r = ::read(master, got + n, sizeof got - static_cast<size_t>(n));
            if (r > 0)
                n += r;
        }
    }
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(out, out + 4));
    const uint8_t back[] = {0x0D, 0x11};
    ASSERT_EQ(::write(master, back, 2), 2);
    EXPECT_EQ(port->read(1'000'000), 0x0D);
    EXPECT_EQ(port->read(1'000'000), 0x11);
    EXPECT_FALSE(port->read(20'000));
    // Bytes taken from the terminal ahead of the reader still count as
    // waiting, in order, and an input flush drops them too.
    const uint8_t more[] = {0x21, 0x22, 0x23, 0x24};
    ASSERT_EQ(::write(master, more, 2), 2);
    EXPECT_EQ(port->read(1'000'000), 0x21);
    EXPECT_TRUE(wait_until([&] { return port->waiting() == 1; }, 1'000'000, 1000));
    ASSERT_EQ(::write(master, more + 2, 2), 2);
    EXPECT_TRUE(wait_until([&] { return port->waiting() == 3; }, 1'000'000, 1000));
    EXPECT_EQ(port->read(1'000'000), 0x22);
    port->flush_input();
    EXPECT_EQ(port->waiting(), 0u);
    EXPECT_FALSE(port->read(20'000));
    port.reset();
    ::close(master);
    // A device that is not a terminal is refused.
    ::setenv("VT_COM7", "/dev/null", 1);
    EXPECT_FALSE(serial_open(7, error));
    EXPECT_NE(error.find("not a terminal"), std::string::npos) << error;
}

TEST(Udp, DottedAddressesAndALoopbackExchange)
{
    for (const char* good : {"127.0.0.1", "255.255.255.255", "0.0.0.0", "10.11.12.1"})
        EXPECT_TRUE(udp_valid_ipv4(good)) << good;
    for (const char* bad : {"", "1.2.3", "1.2.3.300", "1.2.3.4.5", "a.b.c.d", "1..2.3", " 1.2.3.4", "1.2.3.-4"})
        EXPECT_FALSE(udp_valid_ipv4(bad)) << bad;

    std::string error;
    std::unique_ptr<UdpSocket> a = udp_open_socket(error), b = udp_open_socket(error);
    ASSERT_TRUE(a && b) << error;
    // Two sockets on one loopback address take the first free ports of a range.
    ASSERT_TRUE(a->bind("127.0.0.1", 47301, 47340, error)) << error;
    ASSERT_TRUE(b->bind("127.0.0.1", a->local_port(), 47340, error)) << error;
    EXPECT_GT(b->local_port(), a->local_port());
    const uint8_t bytes[] = {0, 3, 0, 1, 1, 32};
    ASSERT_TRUE(a->send_to("127.0.0.1", b->local_port(), bytes, false, error)) << error;
    std::optional<Datagram> d = b->receive(1000, 4);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ip, "127.0.0.1");
    EXPECT_EQ(d->port, a->local_port());
    EXPECT_EQ(d->bytes, (std::vector<uint8_t>{0, 3, 0, 1}));  // cut to the size asked for
    EXPECT_FALSE(b->receive(10, 16));
    EXPECT_FALSE(b->bind("10.255.255.254", 47301, 47340, error));
}

// The interface a socket that talks to one pod needs: the loopback for a
// pod on this machine; none for a broadcast or no address.
TEST(Udp, TheSourceAddressOfADestination)
{
    EXPECT_EQ(udp_source_address("127.0.0.1"), "127.0.0.1");
    for (const char* none : {"255.255.255.255", "0.0.0.0", "", "1.2.3"})
        EXPECT_EQ(udp_source_address(none), "") << none;
}

TEST(PortIo, SimulatedPortsAreReachedByAddress)
{
    struct Port : PortIoDevice {
        uint32_t base() const override { return 0x278; }
        uint8_t in(uint32_t offset) override { return static_cast<uint8_t>(0xA0 + offset); }
        void out(uint32_t offset, uint8_t value) override { last = offset << 8 | value; }
        uint32_t last = 0;
    } port;
    portio_use_host_ports(false);
    EXPECT_TRUE(portio_parallel_ports().empty());
    portio_add_device(&port);
    EXPECT_EQ(portio_parallel_ports(), std::vector<uint32_t>{0x278});
    EXPECT_EQ(portio_in(0x279), 0xA1);
    portio_out(0x27A, 0x05);
    EXPECT_EQ(port.last, 0x205u);
    EXPECT_EQ(portio_in(0x379), 0xFF);  // no port there
    portio_remove_device(&port);
    EXPECT_TRUE(portio_parallel_ports().empty());
    portio_use_host_ports(true);
}

}  // namespace
