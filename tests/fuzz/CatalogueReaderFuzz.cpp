// The catalogue reader and the command list built on it, fed arbitrary text.
// A plain reading of the same text by the reader's rules (substring search,
// first match, a section ending before the next line with a bracket) gives
// the same lines, section names, section bounds and values, and the command
// list holds the commands that this reading finds, field for field, or the
// load fails on the first value that is no integer. Lines never hold a line
// break and survive being written out and read again; the command list
// finds each command by its name. The plain reading trims lines and reads
// integers by its own rules, not through the code that the reader uses.

#include "FuzzCheck.h"
#include "dali/DaliCatalogue.h"
#include "dali/Unitcustominifile.h"
#include "platform/core/TextConv.h" // EConvertError only

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// --- the reader's rules over plain lines, without its index ---

// Blanks and control characters, every byte up to the space, taken from
// both ends.
std::string Trimmed(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return std::string(text);
}

int DigitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// The strict integer reading: spaces in front (no other blank), an optional
// sign, then decimal digits within the signed 32-bit range, or "$", "x", "X",
// "0x" or "0X" with one to eight hexadecimal digits giving the 32-bit
// pattern. Nothing may follow.
std::optional<int32_t> Integer(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool minus = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        minus = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            base = 16;
            break;
        }
    }
    if (text.empty() || (base == 16 && text.size() > 8)) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Past 2^31 no decimal text fits; stopping here also keeps the sum small.
        if (base == 10 && value > 0x80000000u) return std::nullopt;
    }
    if (base == 16) {
        const auto pattern = static_cast<uint32_t>(value);
        return static_cast<int32_t>(minus ? 0u - pattern : pattern);
    }
    const int64_t signedValue = minus ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (signedValue > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(signedValue);
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += text[i];
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

struct PlainReading {
    std::vector<std::string> lines;

    int Section(const std::string& name) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("[" + name + "]") != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    int SectionEnd(int start) const
    {
        for (std::size_t i = start + 1; i < lines.size(); ++i)
            if (lines[i].find('[') != std::string::npos) return static_cast<int>(i) - 1;
        return static_cast<int>(lines.size()) - 1;
    }

    std::vector<std::string> Sections() const
    {
        std::vector<std::string> names;
        for (const std::string& line : lines) {
            const std::size_t open = line.find('[');
            const std::size_t close = line.find(']');
            if (open != std::string::npos && close != std::string::npos)
                names.push_back(close > open ? line.substr(open + 1, close - open - 1) : "");
        }
        return names;
    }

    std::optional<std::string> Value(const std::string& section, const std::string& key) const
    {
        const int start = Section(section);
        if (start < 0) return std::nullopt;
        const int end = SectionEnd(start);
        for (int i = start + 1; i <= end; ++i) {
            const std::string line = Trimmed(lines[i]);
            const std::size_t at = line.find(key + "=");
            if (at != std::string::npos) return line.substr(at + key.size() + 1);
        }
        return std::nullopt;
    }

    // The quotes, or whatever stands first and last, dropped.
    std::string Text(const std::string& section, const std::string& key) const
    {
        const std::optional<std::string> value = Value(section, key);
        if (!value) return "";
        return value->size() < 2 ? "" : value->substr(1, value->size() - 2);
    }
};

// A command as the plain reading gives it, or the first value that is no integer.
struct Expected {
    dali::DaliCMDFrame frame;
    std::optional<std::string> badInteger;
};

Expected ExpectedCommand(const PlainReading& plain, const std::string& section)
{
    Expected expected;
    const auto integer = [&](const char* key, int32_t fallback, int32_t& field) {
        if (expected.badInteger) return;
        const std::optional<std::string> value = plain.Value(section, key);
        if (!value) {
            field = fallback;
        } else if (const std::optional<int32_t> number = Integer(*value)) {
            field = *number;
        } else {
            expected.badInteger = *value;
        }
    };
    dali::DaliCMDFrame& f = expected.frame;
    integer("Base", 0, f.Base);
    integer("AMult", 0, f.AMult);
    integer("DMax", 0, f.DMax);
    integer("Flags", 0, f.Flags);
    f.Descr = plain.Text(section, "Descr");
    f.Cmd = plain.Text(section, "Cmd");
    f.Info = plain.Text(section, "Info");
    f.PreCommandNumber = plain.Text(section, "PreCommandNumber");
    integer("Bits", 16, f.Bits);
    return expected;
}

bool SameFrame(const dali::DaliCMDFrame& a, const dali::DaliCMDFrame& b)
{
    return a.Base == b.Base && a.AMult == b.AMult && a.DMax == b.DMax && a.Flags == b.Flags &&
           a.Bits == b.Bits && a.Descr == b.Descr && a.Cmd == b.Cmd && a.Info == b.Info &&
           a.PreCommandNumber == b.PreCommandNumber;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    dali::TolmerIniFile reader;
    reader.LoadFromText(text);
    const PlainReading plain{SplitLines(text)};
    FUZZ_CHECK(reader.Lines == plain.lines);

    std::string rewritten;
    for (const std::string& line : reader.Lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        rewritten += line + "\r\n";
    }
    dali::TolmerIniFile again;
    again.LoadFromText(rewritten);
    FUZZ_CHECK(again.Lines == reader.Lines);

    std::vector<std::string> sections;
    reader.ReadSections(sections);
    FUZZ_CHECK(sections == plain.Sections());
    for (const std::string& name : sections) {
        const int start = reader.FindSection(name);
        FUZZ_CHECK(start == plain.Section(name));
        if (start >= 0) FUZZ_CHECK(reader.FindSectionEnd(start) == plain.SectionEnd(start));
        FUZZ_CHECK(reader.ReadString(name, "Type", "\x01") ==
                   (plain.Value(name, "Type") ? plain.Text(name, "Type") : "\x01"));
    }

    // The commands, in reverse file order, or the load's conversion error.
    std::vector<std::pair<std::string, dali::DaliCMDFrame>> commands;
    std::optional<std::string> badInteger;
    for (const std::string& name : sections) {
        if (plain.Text(name, "Type") != "Command") continue;
        Expected expected = ExpectedCommand(plain, name);
        if (expected.badInteger) {
            badInteger = expected.badInteger;
            break;
        }
        commands.insert(commands.begin(), {name, expected.frame});
    }

    dali::DaliCMDList list;
    try {
        dali::LoadDaliCommandList(list, reader);
    } catch (const platform::EConvertError& error) {
        // The message is a C string: a NUL in the value ends it there.
        const std::string message = "'" + badInteger.value_or("\x01") + "' ist kein g\xFCltiger Integerwert";
        FUZZ_CHECK(badInteger && error.what() == std::string(message.c_str()));
        return 0;
    }
    FUZZ_CHECK(!badInteger);
    FUZZ_CHECK(dali::DaliCommandCount(list.get()) == commands.size());
    std::size_t i = 0;
    for (const dali::DaliCMDListItem* node = list.get(); node != nullptr; node = node->Next.get(), ++i)
        FUZZ_CHECK(node->Number == commands[i].first && SameFrame(node->Frame, commands[i].second));

    std::set<std::string> seen;
    for (const dali::DaliCMDListItem* node = list.get(); node != nullptr; node = node->Next.get()) {
        // The first node with a name is the one found by it.
        if (!seen.insert(node->Frame.Cmd).second) continue;
        FUZZ_CHECK(SameFrame(dali::FindDaliCommand(list.get(), node->Frame.Cmd), node->Frame));
    }
    return 0;
}
