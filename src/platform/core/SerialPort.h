#pragma once
// The serial port to the stick on POSIX termios: 57600 baud 8N1, raw, no flow
// control, RTS cleared and DTR set; reads wait at most a given time for the
// first byte and then return what is pending. Calls report status codes and
// keep the errno of the last failure; nothing raises.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct termios;

namespace platform {

enum SerialStatus : int {
    SerialDone = 1,            // at least one byte read, or every byte written
    SerialError = 2,           // no port, the system call failed, or a short write
    SerialNothingReceived = 4, // the wait ended without a byte
};

class SerialPort {
  public:
    static constexpr int Baud = 57600;

    SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Opens the device for reading and writing, for us alone; false on failure
    // (LastError() tells why). An open port is closed first.
    bool Open(const std::string& devicePath);

    // The two halves of setting the line up, so that the caller can report
    // either failure: read the current settings, then write them back changed
    // to 57600 8N1, raw, no flow control.
    bool ReadLineSettings();
    bool WriteLineSettings();

    // RTS cleared, then DTR set. A port without modem lines (a pseudo-terminal) is fine.
    bool ClearRtsSetDtr();

    // The first-byte wait of reads, in milliseconds.
    void SetReadTimeout(uint32_t milliseconds) { readTimeoutMs_ = milliseconds; }
    uint32_t ReadTimeout() const { return readTimeoutMs_; }

    // Sets the wait (it stays in force), then reads up to dest.size() bytes.
    SerialStatus Read(uint32_t waitMs, std::span<uint8_t> dest, std::size_t& received);

    // Writes every byte; SerialError on failure (LastError() set) or a short write (LastError() 0).
    SerialStatus Write(std::span<const uint8_t> bytes);

    // Drops pending input: reads with a 10 ms first-byte wait until nothing
    // comes, but at most FlushLimitMs or FlushLimitBytes, so that a port that
    // never pauses cannot hold the caller. Keeps the read timeout it found.
    void FlushInput();
    static constexpr int FlushLimitMs = 100;
    static constexpr std::size_t FlushLimitBytes = 4096;

    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

    // errno of the last call that failed, 0 when the last call succeeded.
    int LastError() const { return lastError_; }

  private:
    int fd_ = -1;
    uint32_t readTimeoutMs_ = 0;
    int lastError_ = 0;
    std::unique_ptr<termios> settings_; // the line settings last read or written
};

// Whether a failed call's error means the device is gone (hung up, unplugged).
bool DeviceGone(int errorCode);

// "failed with error 5: Input/output error\n"
std::string FailedWithErrorText(int errorCode);

// "Fehlernachricht: failed with error 5: Input/output error\n"
std::string ErrorMessageText(int errorCode);

} // namespace platform
