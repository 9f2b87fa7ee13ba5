/*
 * Runs a simulated stick on a pseudo-terminal. Start opens the pty and a wake pipe, then starts a
 * runner thread (Run) that polls the master side, feeds the PC's bytes to an ESP3 reader and hands
 * each good packet to Process. Process gets the stick's replies and radio telegrams, lets the
 * addressed controllers answer and applies the faults; every packet for the PC goes through Hear
 * and Enqueue into out_, a queue of timed chunks that Push keeps in due order. Flush writes the
 * chunks once they are due, and NextWaitMs picks the poll timeout for the next one. One mutex
 * guards the model, stats and queue; other threads call Wake after changing them and wait on
 * changed_.
 */
#include "sim/Installation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// How long a packet waits for the PC to read the previous one before it is written anyway (the
// program may have the port closed, or not be polling).
constexpr int kPaceLimitMs = 100;
// The pty hands written bytes to the reading side asynchronously; only this long after a write
// does the count of unread bytes say whether the PC has taken them.
constexpr int kSettleMs = 3;
// Longest poll timeout, so the runner looks at the queue at least this often even when nobody
// wakes it.
constexpr int kIdleWaitMs = 50;

// Marks the descriptor -1 after closing it, so later calls do nothing.
void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

Controller& Model::AddController(uint32_t id)
{
    // The second argument grows with the controller's position: 7919 for the first, 15838 for the
    // second. A deque keeps the returned reference valid when more controllers are added.
    return controllers.emplace_back(id, uint32_t(controllers.size() + 1) * 7919u);
}

// Linear search that returns the first match; nullptr when no controller has the ID.
Controller* Model::FindController(uint32_t id)
{
    for (Controller& c : controllers)
        if (c.id == id) return &c;
    return nullptr;
}

Installation::Installation(uint32_t seed) : start_(Clock::now()), rng_(seed) {}

Installation::~Installation()
{
    Stop();
}

bool Installation::Start()
{
    // A second Start while running changes nothing.
    if (running_) return true;
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    char name[256] = {};
    // This slave path is what PortPath() hands the program to open.
    if (::ttyname_r(slave_, name, sizeof name) != 0) {
        error_ = std::string("ttyname: ") + std::strerror(errno);
        CloseFds();
        return false;
    }
    path_ = name;
    // Raw from the start: an echoing line discipline would hand the stick its own output.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B57600);
    ::cfsetospeed(&tio, B57600);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // The pipe lets other threads interrupt the runner's poll. It is non-blocking so that Wake
    // never blocks and the drain loop in Run ends once the pipe is empty.
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        CloseFds();
        return false;
    }
    // These flags are reset so that an installation can be started again after Stop or a Vanish.
    stop_ = false;
    vanished_ = vanishRequested_ = false;
    running_ = true;
    // The thread starts last because Run uses the descriptors and flags at once.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Installation::Stop()
{
    if (running_) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // The wake is needed because a runner whose pty has vanished polls with no timeout, and
        // only a wake byte ends that poll.
        Wake();
        thread_.join();
        running_ = false;
    }
    // Descriptors are closed only after the join, because the runner polls them until it returns.
    CloseFds();
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
}

void Installation::CloseFds()
{
    CloseFd(master_);
    CloseFd(slave_);
}

void Installation::Wake()
{
    if (wake_[1] >= 0) {
        const char c = 1;
        // If the pipe is full the write fails, which does no harm: a pending byte already wakes
        // the runner.
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }
}

void Installation::Vanish()
{
    std::unique_lock lock(mutex_);
    // With no runner, the pty is closed right here.
    if (!running_) {
        CloseFds();
        vanished_ = true;
        return;
    }
    vanishRequested_ = true;
    lock.unlock();
    Wake();
    lock.lock();
    // Returns only once the runner has closed the pty, so the program's next write is sure to
    // fail.
    changed_.wait(lock, [this] { return vanished_; });
}

bool Installation::Vanished()
{
    std::lock_guard lock(mutex_);
    return vanished_;
}

double Installation::NowMs() const
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

void Installation::Run()
{
    // Input larger than this buffer is taken over several turns of the loop.
    std::vector<uint8_t> buf(4096);
    for (;;) {
        int waitMs;
        bool gone;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (vanishRequested_ && !vanished_) {
                // Closed here, by the only thread that polls them.
                CloseFds();
                out_.clear();
                vanished_ = true;
                changed_.notify_all();
            }
            gone = vanished_;
            // Once the pty is gone the poll waits with no timeout, and only the wake pipe (Stop)
            // can end it.
            waitMs = gone ? -1 : NextWaitMs();
        }
        // poll ignores a negative descriptor, so the closed master is left out.
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {gone ? -1 : master_, POLLIN, 0}};
        const int r = ::poll(fds, 2, waitMs);
        // Any poll error other than an interrupt ends the runner; after EINTR the loop simply goes
        // round again.
        if (r < 0 && errno != EINTR) return;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            char drain[64];
            // All wake bytes are drained so that the next poll does not return at once.
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (r > 0 && (fds[1].revents & POLLIN)) {
            const ssize_t n = ::read(master_, buf.data(), buf.size());
            if (n > 0) {
                std::lock_guard lock(mutex_);
                stats_.bytesFromPc += size_t(n);
                lastInput_ = Clock::now();
                // The reader keeps a partial frame across reads; Next yields each frame once it is
                // complete.
                reader_.Feed(std::span(buf).first(size_t(n)));
                while (auto packet = reader_.Next()) {
                    ++stats_.packetsFromPc;
                    Process(*packet);
                }
                // These are the reader's running totals, so they are copied rather than added.
                stats_.crcErrors = reader_.CrcErrors();
                stats_.skippedBytes = reader_.SkippedBytes();
                // The vanish fault is checked after the whole read has been handled, and
                // out_.clear() discards the answers that Process queued.
                if (model_.faults.vanish && !vanished_) {
                    CloseFds();
                    out_.clear();
                    vanished_ = true;
                }
                changed_.notify_all();
            }
        }
        std::lock_guard lock(mutex_);
        // Runs on every turn, whether a timeout, a wake or input ended the poll.
        if (!vanished_) Flush();
    }
}

void Installation::Process(const Esp3Packet& packet)
{
    // The packet is recorded as Handle would record it, but nothing is answered or sent.
    // silentPackets counts down, while silent stays on until a test clears it.
    if (model_.faults.silent || model_.faults.silentPackets > 0) {
        if (model_.faults.silentPackets > 0) --model_.faults.silentPackets;
        model_.stick.received.push_back(packet);
        return;
    }
    const Clock::time_point now = Clock::now();
    StickOutput so = model_.stick.Handle(packet);
    std::vector<uint8_t> merged;
    // With merge, every write is collected in one buffer and pushed as a single chunk at the end.
    std::vector<uint8_t>* mergeInto = model_.faults.merge ? &merged : nullptr;
    bool answered = false;
    for (Esp3Packet& response : so.toPc)
        Enqueue(std::move(response), now, false, mergeInto);
    for (const RadioTelegram& telegram : so.onAir) {
        // Only D1 telegrams with exactly 9 bytes reach the controllers; any other telegram goes on
        // air unanswered.
        if (telegram.rorg != 0xD1 || telegram.userData.size() != 9) continue;
        Payload payload;
        std::copy(telegram.userData.begin(), telegram.userData.end(), payload.begin());
        for (Controller& c : model_.controllers) {
            // The destination 0xFFFFFFFF reaches every controller.
            if (c.id != telegram.destination && telegram.destination != 0xFFFFFFFF) continue;
            auto answer = c.Receive(payload, NowMs());
            if (!answer) continue;
            // An answer travels from the controller to the stick's chipId, with the controller's
            // signal as dbm.
            auto reply = [&](const Payload& bytes) {
                RadioTelegram telegram;
                telegram.rorg = 0xD1;
                telegram.userData.assign(bytes.begin(), bytes.end());
                telegram.sender = c.id;
                telegram.destination = model_.stick.chipId;
                telegram.dbm = c.signal;
                return telegram;
            };
            // Stray answers go out at once, without the answer delay and before the drop checks,
            // so they arrive even when the real answer is lost. The first controller that answers
            // empties the queue.
            for (; !model_.faults.strayAnswers.empty(); model_.faults.strayAnswers.pop_front()) {
                Payload stray = model_.faults.strayAnswers.front();
                SealPayload(stray);
                Hear(reply(stray), now, true, mergeInto);
            }
            // A negative count is never decremented, so every answer is dropped.
            if (model_.faults.dropAnswers != 0) {
                if (model_.faults.dropAnswers > 0) --model_.faults.dropAnswers;
                continue;
            }
            if (model_.faults.dropFrameAnswers != 0 && ForwardFrameOf(payload) == model_.faults.dropFrame) {
                if (model_.faults.dropFrameAnswers > 0) --model_.faults.dropFrameAnswers;
                continue;
            }
            answered = true;
            // For example, an answerDelayMs of 200 makes the answer due 200 ms after the PC's
            // packet was handled.
            const auto due = now + std::chrono::milliseconds(model_.faults.answerDelayMs);
            Hear(reply(*answer), due, true, mergeInto);
            // Late answers share the answer's due time, and Push keeps equal times in order, so
            // they follow the answer.
            for (; !model_.faults.lateAnswers.empty(); model_.faults.lateAnswers.pop_front()) {
                Payload late = model_.faults.lateAnswers.front().payload;
                SealPayload(late);
                // Payload byte 8 is flipped after sealing, so the payload CRC no longer matches.
                if (model_.faults.lateAnswers.front().badCrc) late[8] ^= 0x5A;
                Hear(reply(late), due, true, mergeInto);
            }
        }
    }
    if (mergeInto && !merged.empty()) {
        Chunk chunk;
        chunk.bytes = std::move(merged);
        // When a controller answered, the merged chunk waits for the answer delay, which also
        // holds back the stick's own responses.
        chunk.due = now + std::chrono::milliseconds(answered ? model_.faults.answerDelayMs : 0);
        Push(std::move(chunk));
    }
}

void Installation::Hear(const RadioTelegram& telegram, Clock::time_point due, bool controllerAnswer,
                        std::vector<uint8_t>* mergeInto)
{
    const Repeater& repeater = model_.repeater;
    // The direct copy is skipped only when the repeater is in range and is the only path.
    if (!repeater.inRange || !repeater.onlyRepeater)
        Enqueue(model_.stick.Deliver(telegram), due, controllerAnswer, mergeInto);
    if (!repeater.inRange) return;
    RadioTelegram copy = telegram;
    // Raises the low-nibble repeat count and keeps the high nibble: status 0x20 becomes 0x21. A
    // count of 0x0F stays at 15 because of the cap.
    const int count = std::min(15, (telegram.status & 0x0F) + 1);
    copy.status = uint8_t((telegram.status & 0xF0) | count);
    // Later than anything merged with the original: a chunk of its own.
    Enqueue(model_.stick.Deliver(copy), due + std::chrono::milliseconds(repeater.delayMs), controllerAnswer,
            nullptr);
}

void Installation::Enqueue(Esp3Packet packet, Clock::time_point due, bool controllerAnswer,
                           std::vector<uint8_t>* mergeInto)
{
    Faults& f = model_.faults;
    // Payload corruption counts only controller answers, while Header and Data corruption counts
    // any packet; corruptCount drops only for the packets it hits.
    const bool corrupt = f.corruptCount > 0 && (f.corruptField != CrcField::Payload || controllerAnswer);
    if (corrupt) {
        --f.corruptCount;
        // RORG, then the 9 payload bytes: the payload CRC is data byte 9.
        if (f.corruptField == CrcField::Payload && packet.data.size() > 9) packet.data[9] ^= 0x5A;
    }
    std::vector<uint8_t> bytes = EncodeEsp3(packet);
    // In the encoded frame, byte 5 is the header CRC and the last byte is the data CRC.
    if (corrupt && f.corruptField == CrcField::Header) bytes[5] ^= 0x5A;
    if (corrupt && f.corruptField == CrcField::Data) bytes.back() ^= 0x5A;
    // Noise is added before splitting, so it travels with the first piece. The bytes come from the
    // seeded generator, so the same seed gives the same noise.
    if (f.noiseBytes > 0) {
        std::vector<uint8_t> noise(size_t(f.noiseBytes));
        for (uint8_t& b : noise)
            b = uint8_t(rng_());
        bytes.insert(bytes.begin(), noise.begin(), noise.end());
    }
    // Merged output skips splitting and timing; Process pushes it later as one chunk.
    if (mergeInto) {
        mergeInto->insert(mergeInto->end(), bytes.begin(), bytes.end());
        return;
    }
    // A splitParts value below 1 counts as 1.
    const size_t parts = size_t(std::max(1, f.splitParts));
    // The stick sends one packet after the other: a packet never starts
    // between the pieces of one already queued.
    if (parts > 1 && !out_.empty()) due = std::max(due, out_.back().due);
    // Rounds up, so 14 bytes in 3 parts gives a step of 5 and pieces of 5, 5 and 4 bytes. With 2
    // bytes in 3 parts the step is 1, giving only two pieces.
    const size_t step = (bytes.size() + parts - 1) / parts;
    for (size_t i = 0, at = 0; at < bytes.size(); ++i, at += step) {
        Chunk chunk;
        chunk.bytes.assign(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + step)));
        // Piece i is due i*splitGapMs later, and minGapMs also keeps the gap after a late first
        // piece.
        chunk.due = due + std::chrono::milliseconds(long(i) * f.splitGapMs);
        chunk.minGapMs = i == 0 ? 0 : f.splitGapMs;
        Push(std::move(chunk));
    }
}

void Installation::Push(Chunk chunk)
{
    // Ordered by due time; equal times keep their order.
    auto at = out_.end();
    // Moves back past chunks that are due later but have not been started. A chunk already partly
    // written is never overtaken, so its bytes stay together. Because the test is strictly
    // greater, a new chunk goes behind those due at the same time.
    while (at != out_.begin() && std::prev(at)->due > chunk.due && std::prev(at)->written == 0)
        --at;
    out_.insert(at, std::move(chunk));
}

int Installation::UnreadByProgram()
{
    // The pty's input queue is one, whichever end of the slave asks.
    int n = 0;
    // Returns 0 when the pty is closed or the ioctl fails.
    return slave_ >= 0 && ::ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
}

int Installation::NextWaitMs()
{
    if (out_.empty()) return kIdleWaitMs;
    const Chunk& c = out_.front();
    const auto now = Clock::now();
    // Uses the later of the due time and the minimum gap after the last write. The ceiling avoids
    // waking just before that point: 2.3 ms becomes 3.
    auto ready = std::max(c.due, lastWrite_ + std::chrono::milliseconds(c.minGapMs));
    if (ready > now) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(ready - now).count();
        return int(std::min<long>(ms, kIdleWaitMs));
    }
    // The front chunk is ready but Flush held it back (pacing, EAGAIN or a partial write), so the
    // runner retries after 1 ms.
    return 1; // waiting for the PC to read, or for room in the pty
}

void Installation::Flush()
{
    while (!out_.empty()) {
        Chunk& c = out_.front();
        const auto now = Clock::now();
        // Nothing behind a chunk that is not ready gets written, so the queue goes out strictly in
        // order.
        if (now < c.due || now < lastWrite_ + std::chrono::milliseconds(c.minGapMs)) return;
        // Keep packets apart only within one turn: once the PC has written again it has drained
        // its input first (the program flushes before each send).
        const bool paced = model_.faults.pacedByReads && lastWrite_ > lastInput_;
        // Only the first byte of a chunk waits, and never more than kPaceLimitMs past its due
        // time. Within kSettleMs of the last write the unread count is not trusted yet. For
        // example, with a chunk due at the last write, it waits at least 3 ms, then while the
        // program has unread bytes, up to 100 ms in all.
        if (paced && c.written == 0 && now < c.due + std::chrono::milliseconds(kPaceLimitMs) &&
            (now < lastWrite_ + std::chrono::milliseconds(kSettleMs) || UnreadByProgram() > 0))
            return;
        // A partial write is allowed; written keeps the offset for the next turn.
        const ssize_t n = ::write(master_, c.bytes.data() + c.written, c.bytes.size() - c.written);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) return;
            // Any other error drops the whole chunk.
            out_.pop_front(); // nobody to write to; the bytes are lost as on a dead line
            continue;
        }
        c.written += size_t(n);
        stats_.bytesToPc += size_t(n);
        if (c.written < c.bytes.size()) return;
        // Measured from the end of the chunk, so gaps and pacing count from its last byte.
        lastWrite_ = Clock::now();
        out_.pop_front();
        // Lets WaitWritten see the queue drain.
        changed_.notify_all();
    }
}

void Installation::InjectTelegram(const RadioTelegram& telegram)
{
    {
        std::lock_guard lock(mutex_);
        // Injected telegrams are due at once, are not controller answers (so Payload corruption
        // skips them) and are never merged.
        Hear(telegram, Clock::now(), false, nullptr);
    }
    Wake();
}

void Installation::InjectButton(uint32_t buttonId, uint8_t data, uint8_t signal)
{
    RadioTelegram t;
    t.rorg = 0xF6;
    t.userData = {data};
    t.sender = buttonId;
    t.status = data ? 0x30 : 0x20; // T21 and NU set while a rocker is pressed
    t.destination = 0xFFFFFFFF;
    t.dbm = signal;
    InjectTelegram(t);
}

void Installation::Announce(uint32_t controllerId)
{
    RadioTelegram t;
    t.rorg = 0xD1;
    t.sender = controllerId;
    t.destination = 0xFFFFFFFF;
    {
        std::lock_guard lock(mutex_);
        Controller* c = model_.FindController(controllerId);
        // For an unknown ID, a temporary Controller built from the ID alone supplies the
        // announcement, and dbm falls back to 60.
        const Payload p = c ? c->Announcement() : Controller(controllerId).Announcement();
        t.userData.assign(p.begin(), p.end());
        t.dbm = c ? c->signal : 60;
    }
    InjectTelegram(t);
}

void Installation::InjectRaw(std::vector<uint8_t> bytes)
{
    {
        std::lock_guard lock(mutex_);
        Chunk chunk;
        chunk.bytes = std::move(bytes);
        // Raw bytes are due at once and skip every fault: no corruption, noise or splitting.
        chunk.due = Clock::now();
        Push(std::move(chunk));
    }
    Wake();
}

bool Installation::WaitUntil(const std::function<bool(Model&)>& pred, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The predicate is checked once under the lock before waiting and again after each notify. The
    // result is whether it held when the wait ended.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(model_); });
}

bool Installation::WaitWritten(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // A vanished installation writes nothing more; without a runner, Vanish leaves out_ untouched,
    // so this ends the wait.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return out_.empty() || vanished_; });
}

Stats Installation::GetStats()
{
    std::lock_guard lock(mutex_);
    return stats_;
}

} // namespace sim
