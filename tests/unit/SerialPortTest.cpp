/*
 * Tests a SerialPort wrapper against a pseudo-terminal: the port opens the slave by its path, and
 * the test writes to and reads from the master as the far device. Each fixture test first calls
 * OpenAndSetUp, which opens the port, reads the line settings, writes them back and sets the modem
 * lines, in that order. The tests then check the raw 57600 8N1 settings, exclusive opening, read
 * timing, bounded input flushing, writing, and the errors once the master is gone. Timings are
 * checked against bounds with slack, not exact values. Tests without the fixture cover failed
 * opens and the error text helpers.
 */
#include "platform/core/SerialPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::SerialPort;
using Clock = std::chrono::steady_clock;

namespace {

// duration_cast truncates, so 19.9 ms elapsed gives 19.
long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A pseudo-terminal: the port opens the slave by its path; the test plays the
// stick on the master. The slave descriptor that openpty returns stays open,
// as a simulator's would.
class SerialPortOnPty : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char name[256] = {};
        // openpty writes the slave's path into name; a failure here stops the test before any port
        // use.
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
    }
    void TearDown() override
    {
        port_.Close();
        CloseMaster();
        // The -1 guards let a test that has already closed the master reach TearDown without a
        // second close.
        if (slave_ >= 0) ::close(slave_);
    }
    void CloseMaster()
    {
        if (master_ >= 0) ::close(master_);
        // Reset so TearDown does not close the same descriptor number again.
        master_ = -1;
    }
    void OpenAndSetUp()
    {
        ASSERT_TRUE(port_.Open(path_)) << port_.LastError();
        ASSERT_TRUE(port_.ReadLineSettings());
        ASSERT_TRUE(port_.WriteLineSettings());
        ASSERT_TRUE(port_.ClearRtsSetDtr()) << port_.LastError();
    }
    void StickSends(const std::vector<uint8_t>& bytes)
    {
        // A short write fails the test, so the port never sees only part of the bytes.
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // Wait until the bytes are through to the slave side.
        pollfd entry{port_.Handle(), POLLIN, 0};
        // Returning 1 means the slave is readable, so the Read that follows finds the bytes
        // already pending instead of waiting for them.
        ASSERT_EQ(::poll(&entry, 1, 1000), 1);
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    SerialPort port_;
};

} // namespace

TEST_F(SerialPortOnPty, LineSettingsAre57600EightNoneOneRaw)
{
    OpenAndSetUp();
    termios t{};
    ASSERT_EQ(::tcgetattr(port_.Handle(), &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), B57600);
    EXPECT_EQ(::cfgetospeed(&t), B57600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    // With these flags off, 0x11 and 0x13 are not taken for flow control, 0x0D is not changed into
    // 0x0A, 0x03 raises no signal, and no line is buffered.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    // Raw: a CR and control bytes pass unchanged, without waiting for a line end.
    StickSends({0x55, 0x0D, 0x03, 0x11, 0x13, 0x0A});
    uint8_t buffer[16];
    std::size_t received = 0;
    // All six bytes come back in one 20 ms read because they are already pending.
    ASSERT_EQ(port_.Read(20, buffer, received), platform::SerialDone);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received),
              (std::vector<uint8_t>{0x55, 0x0D, 0x03, 0x11, 0x13, 0x0A}));
}

TEST_F(SerialPortOnPty, OpenIsExclusiveAndCanBeRepeatedAfterClose)
{
    OpenAndSetUp();
    SerialPort second;
    // EBUSY shows that the first port holds the path exclusively.
    EXPECT_FALSE(second.Open(path_));
    EXPECT_EQ(second.LastError(), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    port_.Close();
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_TRUE(second.Open(path_)) << second.LastError();
}

TEST(SerialPort, OpenFailures)
{
    SerialPort port;
    EXPECT_FALSE(port.Open("/nonexistent/ttyUSB0"));
    EXPECT_EQ(port.LastError(), ENOENT);
    EXPECT_FALSE(port.IsOpen());

    // Something that is no terminal opens but has no line settings to read.
    ASSERT_TRUE(port.Open("/dev/null"));
    EXPECT_FALSE(port.ReadLineSettings());
    EXPECT_EQ(port.LastError(), ENOTTY);
    EXPECT_FALSE(port.WriteLineSettings());
    EXPECT_NE(port.LastError(), 0);
}

TEST_F(SerialPortOnPty, ReadWaitsForTheFirstByteOrReturnsWhatIsPending)
{
    OpenAndSetUp();
    uint8_t buffer[256];
    // Starts at 99 so the test can see that a timed-out Read sets received to 0.
    std::size_t received = 99;

    auto start = Clock::now();
    EXPECT_EQ(port_.Read(20, buffer, received), platform::SerialNothingReceived);
    const long idle = MillisecondsSince(start);
    EXPECT_EQ(received, 0u);
    // The 18 to 200 ms window allows scheduler slack around the 20 ms wait.
    EXPECT_GE(idle, 18);
    EXPECT_LT(idle, 200);
    EXPECT_EQ(port_.ReadTimeout(), 20u) << "the read's wait stays in force";

    StickSends({1, 2, 3, 4, 5});
    start = Clock::now();
    // The 3-byte span caps the read, so 4 and 5 stay pending for the next call.
    ASSERT_EQ(port_.Read(1000, std::span(buffer, 3), received), platform::SerialDone);
    EXPECT_EQ(received, 3u);
    ASSERT_EQ(port_.Read(1000, buffer, received), platform::SerialDone);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), (std::vector<uint8_t>{4, 5}));
    EXPECT_LT(MillisecondsSince(start), 100) << "pending bytes come at once";

    // A byte that arrives during the wait ends it.
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const uint8_t b = 0x55;
        (void)::write(master_, &b, 1);
    });
    start = Clock::now();
    EXPECT_EQ(port_.Read(2000, buffer, received), platform::SerialDone);
    late.join();
    EXPECT_EQ(received, 1u);
    EXPECT_LT(MillisecondsSince(start), 1000);
}

TEST_F(SerialPortOnPty, FlushInputDropsPendingBytesAndKeepsTheReadTimeout)
{
    OpenAndSetUp();
    // A timeout of 0 is set first, so the check below shows that FlushInput leaves it as it was.
    port_.SetReadTimeout(0);
    StickSends(std::vector<uint8_t>(100, 0xAA));
    port_.FlushInput();
    EXPECT_EQ(port_.ReadTimeout(), 0u);
    uint8_t buffer[256];
    std::size_t received = 0;
    // Nothing arrives within 20 ms, so all 100 bytes were dropped.
    EXPECT_EQ(port_.Read(20, buffer, received), platform::SerialNothingReceived);
}

TEST_F(SerialPortOnPty, FlushInputIsBoundedAgainstAPeerThatNeverPauses)
{
    OpenAndSetUp();
    // A slow talker ends the drain by time, a fast one by the amount dropped.
    // The peer gives up after 3 s, so an unbounded drain shows as a long one.
    const struct {
        std::size_t bytesPerMs;
        const char* name;
    } peers[] = {{2, "slow"}, {200, "fast"}};
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.name);
        std::atomic<bool> stop{false};
        std::thread chatter([this, &stop, &peer] {
            const std::vector<uint8_t> chunk(peer.bytesPerMs, 0x55);
            for (const auto end = Clock::now() + std::chrono::seconds(3); !stop && Clock::now() < end;) {
                (void)::write(master_, chunk.data(), chunk.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // The 20 ms head start makes sure bytes are pending when the flush begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = Clock::now();
        port_.FlushInput();
        const long took = MillisecondsSince(start);
        stop = true;
        chatter.join();
        // The bound is FlushLimitMs plus 150 ms of slack for scheduling.
        EXPECT_LT(took, SerialPort::FlushLimitMs + 150);
        std::size_t received = 0;
        uint8_t buffer[256];
        // Leftover bytes are read off until a 10 ms read brings nothing, so the next peer starts
        // with empty input.
        while (port_.Read(10, buffer, received) == platform::SerialDone) {
        }
    }
}

TEST_F(SerialPortOnPty, WriteSendsEveryByteAndReportsAVanishedPeer)
{
    OpenAndSetUp();
    const std::vector<uint8_t> command{0x55, 0x00, 0x01, 0x00, 0x05, 0x70, 0x03, 0x09};
    EXPECT_EQ(port_.Write(command), platform::SerialDone);
    std::vector<uint8_t> got(64);
    pollfd entry{master_, POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 1000), 1);
    const ssize_t n = ::read(master_, got.data(), got.size());
    // All eight bytes arrive in one read from the master.
    ASSERT_EQ(n, 8);
    got.resize(8);
    EXPECT_EQ(got, command);

    CloseMaster();
    // With the master closed, Write reports SerialError and leaves a non-zero error code.
    EXPECT_EQ(port_.Write(command), platform::SerialError);
    EXPECT_NE(port_.LastError(), 0);
    // rfind at position 0 only matches a prefix, so this checks how the text begins.
    EXPECT_EQ(platform::FailedWithErrorText(port_.LastError()).rfind("failed with error ", 0), 0u);

    // Reading from the vanished peer fails too, without waiting.
    uint8_t buffer[16];
    std::size_t received = 0;
    EXPECT_EQ(port_.Read(20, buffer, received), platform::SerialError);
    EXPECT_EQ(received, 0u);

    port_.Close();
    EXPECT_EQ(port_.Write(command), platform::SerialError);
    EXPECT_EQ(port_.Read(20, buffer, received), platform::SerialError);
    port_.FlushInput(); // on a closed port it ends at once
}

TEST(SerialPort, ErrorTexts)
{
    // The text is the error number, a colon, the system's message and a newline; ErrorMessageText
    // puts its own label before the same text.
    EXPECT_EQ(platform::FailedWithErrorText(EIO), "failed with error 5: Input/output error\n");
    EXPECT_EQ(platform::ErrorMessageText(ENOENT),
              "Fehlernachricht: failed with error 2: No such file or directory\n");
}
