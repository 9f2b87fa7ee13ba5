#include "platform/core/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A write that the driver does not take within this time counts as short.
constexpr int WriteStallLimitMs = 2000;

// Waits until fd is ready for `events` or the time is up; restarts after signals.
// Returns poll's result: >0 ready, 0 timed out, -1 failed (errno set).
int PollFor(int fd, short events, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd entry{fd, events, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int result = ::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (result < 0 && errno == EINTR) continue;
        return result;
    }
}

// A raw tty reads 0 bytes both when nothing is pending and after a hang-up.
bool HungUp(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

} // namespace

SerialPort::SerialPort() : settings_(std::make_unique<termios>()) {}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::Open(const std::string& devicePath)
{
    Close();
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    // Not shared: no second open of the tty, and none of another instance of ours
    // (the tty's exclusive mode does not stop a privileged process).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lastError_ = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL); // a non-tty fails here and is reported by the line settings
    fd_ = fd;
    lastError_ = 0;
    return true;
}

bool SerialPort::ReadLineSettings()
{
    *settings_ = termios{};
    if (fd_ < 0 || ::tcgetattr(fd_, settings_.get()) != 0) {
        lastError_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    lastError_ = 0;
    return true;
}

bool SerialPort::WriteLineSettings()
{
    termios t = *settings_;
    ::cfmakeraw(&t);
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VSTART] = 0;
    t.c_cc[VSTOP] = 0;
    // Reads never block in the driver; the first-byte wait is ours (poll).
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B57600);
    ::cfsetospeed(&t, B57600);
    if (fd_ < 0 || ::tcsetattr(fd_, TCSANOW, &t) != 0) {
        lastError_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    *settings_ = t;
    lastError_ = 0;
    return true;
}

bool SerialPort::ClearRtsSetDtr()
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return false;
    }
    // A pseudo-terminal has no modem lines and says so with ENOTTY or EINVAL.
    const auto acceptable = [] { return errno == ENOTTY || errno == EINVAL; };
    int rts = TIOCM_RTS;
    if (::ioctl(fd_, TIOCMBIC, &rts) != 0 && !acceptable()) {
        lastError_ = errno;
        return false;
    }
    int dtr = TIOCM_DTR;
    if (::ioctl(fd_, TIOCMBIS, &dtr) != 0 && !acceptable()) {
        lastError_ = errno;
        return false;
    }
    lastError_ = 0;
    return true;
}

SerialStatus SerialPort::Read(uint32_t waitMs, std::span<uint8_t> dest, std::size_t& received)
{
    received = 0;
    readTimeoutMs_ = waitMs;
    if (fd_ < 0) {
        lastError_ = EBADF;
        return SerialError;
    }
    if (dest.empty()) {
        lastError_ = 0;
        return SerialNothingReceived;
    }
    for (bool waited = false;;) {
        const ssize_t n = ::read(fd_, dest.data(), dest.size());
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            lastError_ = 0;
            return SerialDone;
        }
        if (n == 0 && HungUp(fd_)) {
            // The device, or the peer of a pseudo-terminal, is gone.
            lastError_ = EIO;
            return SerialError;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            lastError_ = errno;
            return SerialError;
        }
        // Nothing pending: wait once for the first byte.
        if (waited || waitMs == 0) break;
        waited = true;
        const int ready = PollFor(fd_, POLLIN, static_cast<int>(waitMs));
        if (ready < 0) {
            lastError_ = errno;
            return SerialError;
        }
        if (ready == 0) break;
    }
    lastError_ = 0;
    return SerialNothingReceived;
}

SerialStatus SerialPort::Write(std::span<const uint8_t> bytes)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return SerialError;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            lastError_ = errno;
            return SerialError;
        }
        const int ready = PollFor(fd_, POLLOUT, WriteStallLimitMs);
        if (ready < 0) {
            lastError_ = errno;
            return SerialError;
        }
        if (ready == 0) break; // the driver takes nothing more: a short write, no system error
    }
    lastError_ = 0;
    return written == bytes.size() ? SerialDone : SerialError;
}

void SerialPort::FlushInput()
{
    const uint32_t kept = readTimeoutMs_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(FlushLimitMs);
    uint8_t sink[256];
    std::size_t dropped = 0;
    std::size_t received = 0;
    while (Read(10, sink, received) == SerialDone) {
        dropped += received;
        if (dropped >= FlushLimitBytes || Clock::now() >= deadline) break;
    }
    readTimeoutMs_ = kept;
}

void SerialPort::Close()
{
    if (fd_ < 0) return;
    // The exclusive mode belongs to the tty, not to our descriptor: give it up,
    // or a peer still holding the tty would keep us from opening it again.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool DeviceGone(int errorCode)
{
    return errorCode == EIO || errorCode == ENXIO || errorCode == ENODEV;
}

std::string FailedWithErrorText(int errorCode)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "failed with error %d: %s\n", errorCode, std::strerror(errorCode));
    return buffer;
}

std::string ErrorMessageText(int errorCode)
{
    return "Fehlernachricht: " + FailedWithErrorText(errorCode);
}

} // namespace platform
