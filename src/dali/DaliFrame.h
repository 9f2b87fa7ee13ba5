#pragma once
// DALI forward frames: the record a send returns, the builder that turns a
// catalogue command, an address and a data value into the frame, the 9-byte
// radio payload that carries it to the controller, and the judging of the
// controller's answer.

#include "dali/DaliCatalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dali {

// What sending one DALI command returns.
struct DaliSendFrame {
    uint8_t Bits = 0;
    uint8_t RepeatTime = 0;          // > 0: the command is sent twice
    uint8_t AnswerTime = 0;          // > 0: an answer is expected
    std::vector<uint8_t> FrameBytes; // most significant first, Bits / 8 of them
    std::string Cmd;
    std::string AddrMode = "-"; // "-", "s", "g" or "b"
    int32_t Addr = -1;
    int32_t Data = -1;
    uint8_t AnswerStatus = 0;
    uint8_t AnswerValue = 0;
    // Its own answer came: of the frame's bit count and echoing the frame,
    // whatever its status. False when the command was refused, not sent or its
    // attempts ran out.
    bool Answered = false;
};

// Why the builder refused a command; text goes into a box captioned "Fehler".
struct DaliFrameError {
    enum Code {
        AddressNotSpecified = -1,
        AddressModeNotSelected = -2,
        DataNotSpecified = -3,
        DataOutOfRange = -4,
        AddressOutOfRange = -5,
    };
    Code code;
    std::string text;
};

inline constexpr const char* DaliErrorCaption = "Fehler";

struct DaliFrameBuild {
    // On a refusal: the record as far as it was built, with no frame bytes;
    // nothing is to be sent and the caller gets AnswerStatus 0.
    DaliSendFrame frame;
    std::optional<DaliFrameError> error;
};

// Builds the forward frame of catalogue command f for address mode 's'
// (short address 0 to 63), 'g' (group 0 to 15) or 'b' (broadcast); data -1
// means none. Commands without an address multiplier ignore mode and addr.
DaliFrameBuild BuildDaliFrame(const DaliCMDFrame& f, int32_t data, char mode, int32_t addr);

// The same for a command looked up by name; an unknown name gives the empty
// record (no frame bytes), which is still to be sent.
DaliFrameBuild BuildDaliFrame(const DaliCMDListItem* catalogue, std::string_view cmd, int32_t data, char mode,
                              int32_t addr);

// The frame value cut into count bytes, most significant first.
std::vector<uint8_t> CutFrameValue(int32_t value, int count);

using RadioPayload = std::array<uint8_t, 9>;

// Number of frame bytes the payload carries and the answer echoes.
int DaliPayloadFrameLength(const DaliSendFrame& frame);

// The 9-byte DALI command payload: type 0x00, 0x20 | bit count, the
// repeat/answer flags, the frame least significant byte first, CRC-8.
RadioPayload DaliCommandMessage(const DaliSendFrame& frame);

// How an answer payload relates to the command that was sent. Only an answer
// of the frame's bit count that echoes the frame is this command's: anything
// else (another frame's answer, or a late or repeated copy of one) is dropped
// and the wait goes on.
struct DaliAnswerJudgement {
    bool answered = false; // bit count and echo match: the attempts end
    bool taken = false;    // ... and an answer was expected
    uint8_t status = 0;    // answer byte 6, valid when taken
    uint8_t value = 0;     // answer byte 7, valid when taken
};

DaliAnswerJudgement JudgeDaliAnswer(std::span<const uint8_t, 9> answer, const DaliSendFrame& frame,
                                    const RadioPayload& sent);

// Applies a judgement to the record, Answered included; returns whether the
// attempts end.
bool TakeDaliAnswer(DaliSendFrame& frame, const DaliAnswerJudgement& judgement);

// Texts of the send-and-wait.
std::string DaliSendingText(const DaliSendFrame& frame); // "Sending " + Cmd
inline constexpr const char* DaliWaitingText = "Waiting for Answer";
inline constexpr const char* DaliDoneText = "Done";
inline constexpr const char* DaliNoRemoteText = "no Remote selected";
inline constexpr const char* DaliErrorLine = "--------Error----------------";

// The debug line of one send attempt: "sending (" + counter + ") 0x" and
// " XX" per packet byte.
std::string DaliAttemptLine(uint32_t sendCounter, std::span<const uint8_t> packet);

} // namespace dali
