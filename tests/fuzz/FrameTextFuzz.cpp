// Frame bytes from arbitrary address and command texts. Case and blanks
// around a text never matter; the list items and any number in them follow
// the frame rules; the bytes shown in the fields come back unchanged as the
// test function's frame.

#include "FuzzCheck.h"
#include "dali/FrameText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

namespace {

std::pair<uint8_t, uint8_t> Frame(const std::string& address, const std::string& command)
{
    uint8_t a = 0xAA;
    uint8_t c = 0xAA;
    dali::DaliFrameFromText(a, c, address, command);
    return {a, c};
}

std::string Shouted(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return " \t" + text + "  ";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int32_t number = in.ConsumeIntegral<int32_t>();
    const int addressRule = in.ConsumeIntegralInRange(0, 2);
    const int commandRule = in.ConsumeIntegralInRange(0, 1);
    const uint8_t shownAddress = in.ConsumeIntegral<uint8_t>();
    const uint8_t shownCommand = in.ConsumeIntegral<uint8_t>();
    const std::string address = in.ConsumeRandomLengthString(24);
    const std::string command = in.ConsumeRemainingBytesAsString();

    FUZZ_CHECK(Frame(Shouted(address), Shouted(command)) == Frame(address, command));

    // (k - 1) x 2 for groups and short addresses, s - 1 for scenes, n for a
    // direct level, all in 8 bits; any number the texts carry.
    const std::string k = std::to_string(number);
    const uint8_t twiceLessOne = static_cast<uint8_t>((static_cast<uint32_t>(number) - 1u) * 2u);
    const std::string addressText[] = {"All", "Grp " + k, "Short " + k};
    const uint8_t addressByte[] = {0xFE, static_cast<uint8_t>(twiceLessOne | 0x80), twiceLessOne};
    const std::string commandText[] = {"Goto Scene " + k, "DAPC " + k};
    const auto [a, c] = Frame(addressText[addressRule], commandText[commandRule]);
    if (commandRule == 0) {
        FUZZ_CHECK(a == (addressByte[addressRule] | 1));
        FUZZ_CHECK(c == (static_cast<uint8_t>(static_cast<uint32_t>(number) - 1u) | 0x10));
    } else {
        FUZZ_CHECK(a == addressByte[addressRule]);
        FUZZ_CHECK(c == static_cast<uint8_t>(number));
    }

    const dali::DaliSendFrame test =
        dali::TestFunctionFrame(dali::FrameByteText(shownAddress), dali::FrameByteText(shownCommand));
    FUZZ_CHECK(test.FrameBytes.size() == 2 && test.FrameBytes[0] == shownAddress &&
               test.FrameBytes[1] == shownCommand && test.Bits == 16 && test.RepeatTime == 0 &&
               test.AnswerTime == 0);
    return 0;
}
