// The library against vpod in another process: a programmer pod on a
// pseudo-terminal reached as a serial port, and on the network at an
// address of 127.0.0.0/8. The target's memory vpod writes on exit is the
// oracle of the round trips.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bdmpod/core/library.h"
#include "bdmpod/core/tests/pod_fixture.h"
#include "platform/serial.h"
#include "platform/udp.h"

extern char** environ;

namespace pod_test {
namespace {

// vpod started with a pipe on its output; stopped by its PID.
class Vpod {
public:
    explicit Vpod(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), std::string(VT_BIN_DIR) + "/vpod");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~Vpod()
    {
        stop();
        if (out_ != nullptr)
            std::fclose(out_);
    }
    Vpod(const Vpod&) = delete;
    Vpod& operator=(const Vpod&) = delete;

    // The next line of its output (without the line end); empty at its end.
    std::string line()
    {
        char buffer[256];
        if (out_ == nullptr || std::fgets(buffer, sizeof buffer, out_) == nullptr)
            return "";
        std::string text = buffer;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Terminates it and waits; its exit status, -1 when it did not end normally.
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    std::FILE* out_ = nullptr;
};

// The library with host serial ports and host sockets; no other stand-in
// changes.
class VpodTest : public PodTest {
protected:
    void SetUp() override
    {
        PodTest::SetUp();
        // No discovery request leaves for the broadcast address: a test that
        // wants one names its loopback address.
        ::setenv("VT_POD_DISCOVERY", "off", 1);
        bdmpod::LibraryDetach();
        serial_use_host_ports(true);
        udp_set_network(nullptr);
        bdmpod::LibraryAttach(false);
        bdmpod::SetLibraryFileName((dir.path() / "libbdmpod.so").string());
    }
    void TearDown() override
    {
        ::unsetenv("VT_COM1");
        ::unsetenv("VT_POD_DISCOVERY");
        PodTest::TearDown();
    }

    // The round trips, then vpod stopped: its memory is what they left.
    void exercise_and_compare(Vpod& vpod, int rounds, uint32_t seed)
    {
        reset_cable();
        ASSERT_EQ(force_background_mode(), 1) << current_host().text();
        // vpod's plain RAM starts cleared.
        std::vector<uint8_t> model(0x10000), start(0x100, 0xFF);
        get_data_byte_block(0xBF80, 0x100, start.data());
        ASSERT_EQ(check_cable_error(), 0);
        ASSERT_EQ(start, std::vector<uint8_t>(0x100));
        round_trip(model, rounds, seed);
        close_port();
        ASSERT_EQ(vpod.stop(), 0);
        std::ifstream in(dir.path() / "memory.bin", std::ios::binary);
        std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(held.size(), model.size());
        for (size_t i = 0; i < held.size(); ++i)
            ASSERT_EQ(held[i], model[i]) << "target byte " << i;
    }

    std::string dump() const { return (dir.path() / "memory.bin").string(); }
};

TEST_F(VpodTest, SerialPodOnAPseudoTerminal)
{
    Vpod vpod({"-s", "-m", "-d", dump()});
    std::string line = vpod.line();
    ASSERT_EQ(line.rfind("serial /dev/", 0), 0u) << line;
    ::setenv("VT_COM1", line.substr(7).c_str(), 1);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    EXPECT_GE(get_enumerated_number_of_ports(BDMPOD_KIND_SERIAL), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_SERIAL, 1), 1);
    exercise_and_compare(vpod, 8, 21);
}

// A whole image in one transfer, its frames of 240 bytes one after the
// other as fast as the terminal takes them: vpod keeps every frame whole,
// and a part of it read back comes at the line's pace.
TEST_F(VpodTest, ASixteenKilobyteImageOverAPseudoTerminal)
{
    Vpod vpod({"-s", "-m", "-d", dump()});
    std::string line = vpod.line();
    ASSERT_EQ(line.rfind("serial /dev/", 0), 0u) << line;
    ::setenv("VT_COM1", line.substr(7).c_str(), 1);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_SERIAL, 1), 1);
    reset_cable();
    ASSERT_EQ(force_background_mode(), 1) << current_host().text();
    std::vector<uint8_t> image(0x4000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    // No byte crosses the line faster than its rate (115200 baud, ten bits
    // a byte) allows, either way.
    auto line_seconds = [](size_t bytes) { return static_cast<double>(bytes) / 11520.0; };
    auto seconds_since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto start = std::chrono::steady_clock::now();
    put_data_byte_block(0x4000, 0x4000, image.data());
    ASSERT_EQ(check_cable_error(), 0);
    EXPECT_GE(seconds_since(start), line_seconds(image.size()));
    std::vector<uint8_t> back(0x1000);
    start = std::chrono::steady_clock::now();
    get_data_byte_block(0x6000, 0x1000, back.data());
    ASSERT_EQ(check_cable_error(), 0);
    EXPECT_GE(seconds_since(start), line_seconds(back.size()));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin() + 0x2000));
    close_port();
    ASSERT_EQ(vpod.stop(), 0);
    std::ifstream in(dir.path() / "memory.bin", std::ios::binary);
    std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(held.size(), 0x10000u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), held.begin() + 0x4000));
}

TEST_F(VpodTest, NetworkPodOnLoopbackFoundByTheDiscovery)
{
    // An address of its own in 127.0.0.0/8, so that runs side by side do
    // not meet.
    std::string ip = "127.86." + std::to_string(::getpid() / 250 % 250) + "." + std::to_string(1 + ::getpid() % 250);
    Vpod vpod({"-u", ip, "-m", "-d", dump()});
    ASSERT_EQ(vpod.line(), "udp " + ip + ":8738");
    ::setenv("VT_POD_DISCOVERY", ip.c_str(), 1);
    ASSERT_EQ(reenumerate_all_port_types(), 1);
    ASSERT_EQ(get_enumerated_number_of_ports(BDMPOD_KIND_ETHERNET_A), 1);
    std::string descriptor = get_port_descriptor(BDMPOD_KIND_ETHERNET_A, 1);
    EXPECT_NE(descriptor.find(ip), std::string::npos) << descriptor;
    ASSERT_EQ(open_port(BDMPOD_KIND_ETHERNET_A, 1), 1);
    exercise_and_compare(vpod, 8, 22);
}

TEST(VpodOptions, BadOptionsEndItWithStatusOne)
{
    const std::vector<std::vector<std::string>> rows = {
        {}, {"-u", "300.1.1.1"}, {"-s", "-t3"}, {"-s", "-f", "6.3"}, {"-s", "-m", "-i", "program.s19"}, {"-s", "extra"}};
    for (const auto& args : rows) {
        Vpod vpod(args);
        EXPECT_EQ(vpod.line(), "");  // no link line: it ended before serving
        EXPECT_EQ(vpod.stop(), 1);
    }
}

// The dump file is checked before the session: one that would land on the
// program loaded (by its name or through a link) or that cannot be created
// ends vpod at once with status 1, and the program stays as it was.
TEST(VpodOptions, ADumpFileThatCannotBeWrittenEndsItBeforeServing)
{
    test_support::ScratchDir dir{"vpod-dump"};
    const std::string program = "S107001001020304DE\nS9030000FC\n";
    ASSERT_TRUE(dir.write("program.s19", program));
    std::filesystem::create_symlink("program.s19", dir.path() / "link.s19");
    const std::vector<std::vector<std::string>> rows = {
        {"-s", "-i", dir.file("program.s19"), "-d", dir.file("program.s19")},
        {"-s", "-i", dir.file("program.s19"), "-d", dir.file("link.s19")},
        {"-s", "-d", dir.file("none/memory.bin")},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.back());
        Vpod vpod(args);
        EXPECT_EQ(vpod.line(), "");  // no link line: it ended before serving
        EXPECT_EQ(vpod.stop(), 1);
        EXPECT_EQ(dir.read("program.s19"), program);
        EXPECT_FALSE(dir.exists("none"));
    }
}

TEST_F(VpodTest, ALinkThatEndsReportsFailure)
{
    Vpod vpod({"-s", "-m"});
    std::string line = vpod.line();
    ASSERT_EQ(line.rfind("serial /dev/", 0), 0u) << line;
    ::setenv("VT_COM1", line.substr(7).c_str(), 1);
    ASSERT_EQ(open_port(BDMPOD_KIND_SERIAL, 1), 1);
    reset_cable();
    ASSERT_EQ(force_background_mode(), 1);
    write_data_byte(0x1000, 0x5A);
    ASSERT_EQ(read_data_byte(0x1000), 0x5A);
    ASSERT_EQ(check_cable_error(), 0);
    ASSERT_EQ(vpod.stop(), 0);
    read_data_byte(0x1000);
    EXPECT_NE(check_cable_error(), 0);
    close_port();
}

}  // namespace
}  // namespace pod_test
