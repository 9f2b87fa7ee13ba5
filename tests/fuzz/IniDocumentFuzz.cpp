// The configuration model read from arbitrary file text. The model read is
// the one that a plain reader of the file rules gives (a leading byte order
// mark, line ends, trimming, comments, sections before and after, keys and
// kept lines), and the model operations find, read and write what those
// rules say, the last of duplicate sections and keys included. Writing the model and reading it
// again gives the same model and the same text; a value written through the
// model operations is read back, also after a save and a load, whenever the
// file format can carry its section, key and value.

#include "FuzzCheck.h"
#include "platform/core/IniDocument.h"
#include "platform/core/TextConv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using platform::IniDocument;

namespace {

using Model = std::vector<IniDocument::Section>;

bool SameModel(const Model& x, const Model& y)
{
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].name != y[i].name || x[i].lines != y[i].lines) return false;
    return true;
}

// A text that one line of the file keeps as it is.
bool Storable(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos && platform::Trim(text) == text;
}

// --- the file rules, written out plainly ---

// Blanks and control characters: every byte up to the space.
std::string Stripped(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// CR LF, a lone CR and a lone LF each end a line.
std::vector<std::string> FileLines(std::string_view text)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            lines.back() += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back();
    }
    return lines;
}

Model ReadByTheRules(std::string_view text)
{
    // A UTF-8 byte order mark at the very start is skipped.
    const std::string_view mark = "\xEF\xBB\xBF";
    if (text.size() >= mark.size() && text.compare(0, mark.size(), mark) == 0)
        text.remove_prefix(mark.size());
    Model model;
    for (const std::string& raw : FileLines(text)) {
        const std::string line = Stripped(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            model.push_back({Stripped(std::string_view(line).substr(1, line.size() - 2)), {}});
        } else if (!model.empty()) {
            // A line without "=" is kept as it stands.
            const std::size_t eq = line.find('=');
            std::string& kept = model.back().lines.emplace_back(line);
            if (eq != std::string::npos)
                kept = Stripped(line.substr(0, eq)) + "=" + Stripped(line.substr(eq + 1));
        }
    }
    return model;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// The last section of the name, and in it the last line whose text before
// its first "=" is the key.
IniDocument::Section* LastSection(Model& model, std::string_view name)
{
    for (std::size_t i = model.size(); i-- > 0;)
        if (SameLetters(model[i].name, name)) return &model[i];
    return nullptr;
}

std::string* LastKeyLine(IniDocument::Section& section, std::string_view key)
{
    for (std::size_t i = section.lines.size(); i-- > 0;) {
        const std::size_t eq = section.lines[i].find('=');
        if (eq != std::string::npos && SameLetters(std::string_view(section.lines[i]).substr(0, eq), key))
            return &section.lines[i];
    }
    return nullptr;
}

std::optional<std::string> ValueOf(Model& model, std::string_view section, std::string_view key)
{
    IniDocument::Section* s = LastSection(model, section);
    std::string* line = s ? LastKeyLine(*s, key) : nullptr;
    if (!line) return std::nullopt;
    return line->substr(line->find('=') + 1);
}

// "0x" or "0X" and at least one more character: the rest as hexadecimal.
std::optional<int32_t> IntegerOf(const std::string& text)
{
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string digits = text.substr(2);
        if (digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        return static_cast<int32_t>(std::stoul(digits, nullptr, 16));
    }
    return platform::TryStrToInt(text);
}

void Write(Model& model, const std::string& section, const std::string& key, const std::string& value)
{
    IniDocument::Section* s = LastSection(model, section);
    if (!s) s = &model.emplace_back(IniDocument::Section{section, {}});
    if (std::string* line = LastKeyLine(*s, key))
        *line = key + "=" + value;
    else
        s->lines.push_back(key + "=" + value);
}

// A name as another writer may spell it: ASCII letters in the other case.
std::string OtherCase(std::string text)
{
    for (char& c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c ^= 0x20;
    return text;
}

void CheckLookup(const IniDocument& read, Model& expected, const std::string& section, const std::string& key)
{
    const std::optional<std::string> value = ValueOf(expected, section, key);
    FUZZ_CHECK(read.ReadString(section, key, "\x01") == value.value_or("\x01"));
    FUZZ_CHECK(read.ValueExists(section, key) == value.has_value());
    const std::optional<int32_t> number = value ? IntegerOf(*value) : std::nullopt;
    FUZZ_CHECK(read.ReadInteger(section, key, -7) == number.value_or(-7));
    const IniDocument::Section* s = LastSection(expected, section);
    FUZZ_CHECK(read.SectionExists(section) == (s && !s->lines.empty()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(16);
    const std::string fileText = in.ConsumeRemainingBytesAsString();

    // The whole text, a NUL byte being one byte of its line, read by the rules
    // and by the model.
    Model expected = ReadByTheRules(fileText);
    IniDocument read;
    read.SetText(fileText);
    FUZZ_CHECK(SameModel(read.Sections(), expected));

    // Every key the text holds, in both spellings, and the one given.
    int lookups = 0;
    for (std::size_t i = 0; i < expected.size() && lookups < 64; ++i)
        for (std::size_t j = 0; j < expected[i].lines.size() && lookups < 64; ++j, ++lookups) {
            const std::string& line = expected[i].lines[j];
            const std::string lineKey = line.substr(0, line.find('='));
            CheckLookup(read, expected, expected[i].name, lineKey);
            CheckLookup(read, expected, OtherCase(expected[i].name), OtherCase(lineKey));
        }
    CheckLookup(read, expected, section, key);

    // The whole text, written and read again.
    const std::string written = read.ToText();
    IniDocument again;
    again.SetText(written);
    FUZZ_CHECK(SameModel(read.Sections(), again.Sections()));
    FUZZ_CHECK(again.ToText() == written);

    // A key holds no "=".
    if (key.find('=') != std::string::npos) return 0;
    read.SetText(fileText);
    read.WriteString(section, key, value);
    Write(expected, section, key, value);
    FUZZ_CHECK(SameModel(read.Sections(), expected));
    FUZZ_CHECK(read.ReadString(section, key, "-") == value);
    FUZZ_CHECK(read.ValueExists(section, key) && read.SectionExists(section));

    // In the file, a line that starts with ";" or looks like a section header
    // is no key line.
    const std::string line = key + "=" + value;
    const bool keyLine = line[0] != ';' && !(line[0] == '[' && line.back() == ']');
    if (keyLine && Storable(section) && Storable(key) && Storable(value)) {
        again.SetText(read.ToText());
        FUZZ_CHECK(again.ReadString(section, key, "-") == value);
    }
    return 0;
}
