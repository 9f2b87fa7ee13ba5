#pragma once
// A simulated installation on a pseudo-terminal: the program opens PortPath() as its serial port
// and talks to the stick, the controllers behind it and their DALI buses. A runner thread reads
// the pty, answers, and writes each packet to the PC as a chunk of its own as soon as the stick
// has it, as a real stick does, unless a fault says otherwise.

#include "sim/Controller.h"
#include "sim/Esp3.h"
#include "sim/Stick.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace sim {

enum class CrcField {
    Header,  // ESP3 header CRC, any packet to the PC
    Data,    // ESP3 data CRC, any packet to the PC
    Payload, // the radio payload's own CRC, controller answers only
};

// Faults, switchable per test while the installation runs (through With()).
struct Faults {
    bool silent = false;   // the stick takes bytes and neither answers nor transmits
    int silentPackets = 0; // ... for the next n packets from the PC only
    int dropAnswers = 0;   // controller answers lost on air: the next n, every one when negative
    // Answers to one forward frame lost on air (the device took the command):
    // the next n, every one when negative.
    uint32_t dropFrame = 0;
    int dropFrameAnswers = 0;
    int answerDelayMs = 0; // extra time before a controller's answer reaches the stick
    int corruptCount = 0;  // the next n packets (of the kind corruptField names) get a wrong CRC
    CrcField corruptField = CrcField::Data;
    int splitParts = 1;  // each packet to the PC written in this many pieces ...
    int splitGapMs = 30; // ... this far apart
    bool merge = false;  // everything one packet from the PC causes goes out in one write
    int noiseBytes = 0;  // random bytes written in front of every packet to the PC
    // Answers the controller sends (with a right CRC) before its own answer to
    // the next DALI command, such as one with another bit count or echo.
    std::deque<std::array<uint8_t, 9>> strayAnswers;
    // Answers the controller sends right after its own answer to the next DALI
    // command; with badCrc the payload CRC is wrong.
    struct LateAnswer {
        std::array<uint8_t, 9> payload{};
        bool badCrc = false;
    };
    std::deque<LateAnswer> lateAnswers;
    // Set (for instance from a bus frame callback) to close the pty as Vanish() does, right after
    // the packet being handled; its answer is lost.
    bool vanish = false;
    // Each packet to the PC waits (up to 100 ms) until the PC has read the previous one, as if
    // the radio always kept telegrams a poll apart. A real stick does not wait; only tests that
    // need one packet per read ask for this.
    bool pacedByReads = false;
};

// An EnOcean repeater in range of the stick: it passes on every telegram it hears (the
// controllers' answers and announcements, push-buttons) delayMs after the original, with the
// repeater count in the status byte raised by one.
struct Repeater {
    bool inRange = false;
    int delayMs = 80;
    // The stick hears the repeater only: the originals are out of its range.
    bool onlyRepeater = false;
};

struct Model {
    Stick stick;
    std::deque<Controller> controllers;
    Faults faults;
    Repeater repeater;

    Controller& AddController(uint32_t id);
    Controller* FindController(uint32_t id);
};

struct Stats {
    size_t bytesFromPc = 0;
    size_t bytesToPc = 0;
    size_t packetsFromPc = 0; // with both CRCs right
    size_t crcErrors = 0;     // frames from the PC dropped for a wrong CRC
    size_t skippedBytes = 0;  // bytes from the PC outside any good frame
};

class Installation {
  public:
    explicit Installation(uint32_t seed = 1);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Opens the pty and starts the runner; false (see Error()) when no pty can be had.
    bool Start();
    // Stops the runner and closes the pty. Also done by the destructor.
    void Stop();
    // The path the program opens (the pty's slave side).
    const std::string& PortPath() const { return path_; }
    const std::string& Error() const { return error_; }

    // Closes the pty at once, as a stick pulled from its socket: the program's next write fails.
    void Vanish();
    bool Vanished();

    // Runs f with the model locked; the way tests set up and inspect the installation. f must not
    // call back into the installation.
    template <class F> decltype(auto) With(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(model_);
    }

    // Telegrams the stick hears on air and passes to the PC.
    void InjectTelegram(const RadioTelegram& telegram);
    void InjectButton(uint32_t buttonId, uint8_t data, uint8_t signal);
    // An announcement of the controller with that ID (its signal when the model knows it).
    void Announce(uint32_t controllerId);
    // Bytes written to the PC as they are, e.g. noise.
    void InjectRaw(std::vector<uint8_t> bytes);

    // Waits until pred holds (checked with the model locked after every event); false on timeout.
    bool WaitUntil(const std::function<bool(Model&)>& pred, int timeoutMs);
    // Waits until everything queued for the PC has been written.
    bool WaitWritten(int timeoutMs);
    // Bytes written to the pty that the program has not read yet.
    int UnreadByProgram();

    Stats GetStats();

  private:
    using Clock = std::chrono::steady_clock;

    struct Chunk {
        std::vector<uint8_t> bytes;
        size_t written = 0;
        Clock::time_point due;
        int minGapMs = 0; // after the previous write
    };

    void Run();
    void Wake();
    void CloseFds();
    void Process(const Esp3Packet& packet);
    // A telegram on air reaches the stick: directly, through the repeater, or both.
    void Hear(const RadioTelegram& telegram, Clock::time_point due, bool controllerAnswer,
              std::vector<uint8_t>* mergeInto);
    void Enqueue(Esp3Packet packet, Clock::time_point due, bool controllerAnswer,
                 std::vector<uint8_t>* mergeInto);
    void Push(Chunk chunk);
    void Flush();
    int NextWaitMs();
    double NowMs() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    Model model_;
    Stats stats_;
    Esp3Reader reader_;
    std::deque<Chunk> out_;
    Clock::time_point lastWrite_{};
    Clock::time_point lastInput_{};
    Clock::time_point start_;
    std::mt19937 rng_;

    int master_ = -1;
    int slave_ = -1; // kept open so the pty lives while the program has it closed
    int wake_[2] = {-1, -1};
    std::string path_;
    std::string error_;
    std::thread thread_;
    bool running_ = false;
    bool stop_ = false;
    bool vanishRequested_ = false;
    bool vanished_ = false;
};

} // namespace sim
