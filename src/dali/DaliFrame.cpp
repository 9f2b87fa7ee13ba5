/*
 * Turns a catalogue command plus data, address mode and address into DALI frame bytes, packs them
 * into a nine-byte radio payload with a CRC-8, and judges whether a received payload echoes it.
 * BuildDaliFrame returns either a filled frame or the partly filled frame with an error;
 * JudgeDaliAnswer compares an answer to the sent payload, and TakeDaliAnswer stores the verdict in
 * the frame.
 */
#include "dali/DaliFrame.h"

#include "link/Crc8.h"
#include "link/Esp3.h"
#include "platform/core/TextConv.h"

namespace dali {

namespace {

// Frame arithmetic wraps in 32 bits like the frame value it produces.
int32_t Wrap32(int64_t value)
{
    // Keeps the low 32 bits, so 0x100000005 gives 5.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

DaliFrameBuild Refuse(DaliSendFrame frame, DaliFrameError::Code code)
{
    const char* text = "";
    switch (code) {
    case DaliFrameError::AddressNotSpecified:
        text = "ERROR: short or group address not specified!";
        break;
    case DaliFrameError::AddressModeNotSelected:
        text = "ERROR: address mode not selected";
        break;
    case DaliFrameError::DataNotSpecified:
        text = "ERROR: data not specified";
        break;
    case DaliFrameError::DataOutOfRange:
        text = "ERROR: data out of range";
        break;
    case DaliFrameError::AddressOutOfRange:
        text = "ERROR: short or group address out of range";
        break;
    }
    // The frame goes back with the error, so callers still see the fields set before the refusal.
    return DaliFrameBuild{std::move(frame), DaliFrameError{code, text}};
}

// Data beyond the command's limit would spill into the address byte (or wrap
// the frame) and reach the bus as a different command, so it is refused.
bool DataInRange(const DaliCMDFrame& f, int32_t data)
{
    return data >= 0 && data <= f.DMax;
}

} // namespace

DaliFrameBuild BuildDaliFrame(const DaliCMDFrame& f, int32_t data, char mode, int32_t addr)
{
    DaliSendFrame r;
    r.Bits = static_cast<uint8_t>(f.Bits);
    r.Cmd = f.Cmd;
    // Flags must equal the value exactly, so a command with both bits set (6) gets neither time;
    // for 16 bits the repeat time is 38 and the answer time 40.
    if (f.Flags == DaliFlagRepeat) r.RepeatTime = static_cast<uint8_t>(2 * r.Bits + 6);
    if (f.Flags == DaliFlagAnswer) r.AnswerTime = static_cast<uint8_t>(2 * r.Bits + 8);

    int64_t v = 0;
    // Commands without an address and broadcasts need their data value.
    auto addRequiredData = [&]() -> std::optional<DaliFrameError::Code> {
        // DMax 0 means the command takes no data, so any data argument is ignored.
        if (f.DMax == 0) return std::nullopt;
        if (data == -1) return DaliFrameError::DataNotSpecified;
        if (!DataInRange(f, data)) return DaliFrameError::DataOutOfRange;
        v += data;
        r.Data = data;
        return std::nullopt;
    };

    if (f.AMult == 0) {
        v = f.Base;
        if (auto error = addRequiredData()) return Refuse(std::move(r), *error);
    } else if (mode == 's' || mode == 'g') {
        if (addr < 0) return Refuse(std::move(r), DaliFrameError::AddressNotSpecified);
        // An address past the range lands on another device's or a group's address byte.
        if (addr > (mode == 's' ? 63 : 15)) return Refuse(std::move(r), DaliFrameError::AddressOutOfRange);
        // Short address 5 with AMult 256 and Base 0x10 gives 0x0510; group 5 gives 0x8510.
        v = int64_t{f.AMult} * addr + f.Base + (mode == 'g' ? 0x8000 : 0);
        r.AddrMode = std::string(1, mode);
        r.Addr = addr;
        // With an address a missing data value is no error: nothing is added.
        if (f.DMax != 0 && data != -1) {
            if (!DataInRange(f, data)) return Refuse(std::move(r), DaliFrameError::DataOutOfRange);
            v += data;
            r.Data = data;
        }
    } else if (mode == 'b') {
        // Broadcast puts 0xFE in the high byte of a 16-bit frame and ignores AMult and addr.
        v = 0xFE00 + int64_t{f.Base};
        r.AddrMode = "b";
        if (auto error = addRequiredData()) return Refuse(std::move(r), *error);
    } else {
        return Refuse(std::move(r), DaliFrameError::AddressModeNotSelected);
    }

    // Only Bits/8 bytes are kept, most significant first: a 16-bit frame with value 0x8510 gives
    // {0x85, 0x10}, and a bit count below 8 gives no bytes.
    r.FrameBytes = CutFrameValue(Wrap32(v), r.Bits / 8);
    return DaliFrameBuild{std::move(r), std::nullopt};
}

DaliFrameBuild BuildDaliFrame(const DaliCMDListItem* catalogue, std::string_view cmd, int32_t data, char mode,
                              int32_t addr)
{
    // An unknown name yields the empty record, which builds a frame of Bits 0 with no bytes.
    return BuildDaliFrame(FindDaliCommand(catalogue, cmd), data, mode, addr);
}

std::vector<uint8_t> CutFrameValue(int32_t value, int count)
{
    std::vector<uint8_t> bytes;
    const uint32_t pattern = static_cast<uint32_t>(value);
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (count - 1 - i);
        // Positions four or more bytes from the end lie beyond the 32-bit value and are 0.
        bytes.push_back(shift < 32 ? static_cast<uint8_t>(pattern >> shift) : 0);
    }
    return bytes;
}

int DaliPayloadFrameLength(const DaliSendFrame& frame)
{
    // Rounds the low five bits up to whole bytes: 16 gives 2, 17 gives 3.
    return ((frame.Bits & 0x1F) + 7) / 8;
}

RadioPayload DaliCommandMessage(const DaliSendFrame& frame)
{
    RadioPayload p{};
    p[0] = 0x00;
    // Byte 1 carries 0x20 with the bit count in its low five bits, so 16 bits gives 0x30.
    p[1] = static_cast<uint8_t>(0x20 | (frame.Bits & 0x1F));
    const bool answer = frame.AnswerTime > 0;
    const bool repeat = frame.RepeatTime > 0;
    uint8_t timing = 0;
    if (repeat)
        timing = frame.RepeatTime & 0x3F;
    else if (answer)
        timing = frame.AnswerTime & 0x3F;
    // Bit 7 marks an answer and bit 6 a repeat; when both are set the repeat time fills the low
    // six bits, and answer time 40 alone gives 0xA8.
    p[2] = static_cast<uint8_t>((answer ? 0x80 : 0) | (repeat ? 0x40 : 0) | timing);
    const int n = DaliPayloadFrameLength(frame);
    const int have = static_cast<int>(frame.FrameBytes.size());
    // The bytes go in reversed: frame {0x85, 0x10} puts 0x10 at byte 3 and 0x85 at byte 4.
    for (int i = 0; i < n; ++i) {
        // A bit count that is no multiple of 8 asks for one byte more than the
        // frame holds; that byte goes out as 0 rather than read past the frame.
        const int k = n - 1 - i;
        p[static_cast<std::size_t>(3 + i)] = k < have ? frame.FrameBytes[static_cast<std::size_t>(k)] : 0;
    }
    p[8] = enocean::Crc8(std::span<const uint8_t>(p.data(), 8));
    return p;
}

DaliAnswerJudgement JudgeDaliAnswer(std::span<const uint8_t, 9> answer, const DaliSendFrame& frame,
                                    const RadioPayload& sent)
{
    DaliAnswerJudgement j;
    // A payload matches only when its bit count and frame bytes equal those sent; status and value
    // are taken only when the command expects an answer.
    if ((answer[1] & 0x1F) != frame.Bits) return j;
    const int n = DaliPayloadFrameLength(frame);
    for (int i = 0; i < n; ++i)
        if (answer[static_cast<std::size_t>(3 + i)] != sent[static_cast<std::size_t>(3 + i)]) return j;
    j.answered = true;
    if (frame.AnswerTime > 0) {
        j.taken = true;
        j.status = answer[6];
        j.value = answer[7];
    }
    return j;
}

bool TakeDaliAnswer(DaliSendFrame& frame, const DaliAnswerJudgement& judgement)
{
    if (judgement.taken) {
        frame.AnswerStatus = judgement.status;
        frame.AnswerValue = judgement.value;
    }
    // Answered is only ever set, so an earlier match survives a later non-matching payload.
    if (judgement.answered) frame.Answered = true;
    return judgement.answered;
}

std::string DaliSendingText(const DaliSendFrame& frame)
{
    return "Sending " + frame.Cmd;
}

std::string DaliAttemptLine(uint32_t sendCounter, std::span<const uint8_t> packet)
{
    return "sending (" + platform::IntToStr(sendCounter) + ") 0x" + enocean::HexByteList(packet);
}

} // namespace dali
