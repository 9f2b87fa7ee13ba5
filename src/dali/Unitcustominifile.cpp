/*
 * Loads the catalogue text from a packed resource, a stream or a string into Lines, then builds
 * two indexes over it: for each line, the next line holding a bracket, and for each bracketed
 * name, the first line that holds it. Reads go through FindValue, which finds the section, then
 * its end, then the first matching key. The indexes are used only while their size equals
 * Lines.size(); once Lines changes size, lookups scan the lines instead.
 */
#include "dali/Unitcustominifile.h"

#include "platform/core/Resources.h"
#include "platform/core/TextConv.h"

#include <iterator>
#include <optional>
#include <span>

namespace dali {

TolmerIniFile::TolmerIniFile(MessageSink showMessage) : showMessage_(std::move(showMessage)) {}

void TolmerIniFile::Show(const std::string& text) const
{
    // A default-constructed reader has no sink, so failures go unreported.
    if (showMessage_) showMessage_(text);
}

void TolmerIniFile::LoadFromCompressedResource(uint16_t id)
{
    // The four steps mirror find, load, size and lock of a module resource:
    // each failure is reported and the following steps still run.
    const std::optional<std::span<const unsigned char>> found = platform::FindResource(id);
    // A missing resource shows all four messages in turn.
    if (!found) Show("Cannot find resource");
    const bool loaded = found.has_value();
    if (!loaded) Show("Cannot load resource");
    const std::size_t size = loaded ? found->size() : 0;
    if (size == 0) Show("Cannot get size of resource");
    const unsigned char* bytes = loaded ? found->data() : nullptr;
    if (bytes == nullptr) Show("Cannot lock resource");

    std::string text;
    if (bytes != nullptr && size > 0) {
        // The output limit is 100 times the packed size plus 1 MiB: for a 2,000-byte resource that
        // is 1,248,576 bytes. If unpacking fails, the text stays empty.
        const std::size_t capacity = size * 100 + 1048576;
        if (auto unpacked = platform::Uncompress(std::span<const unsigned char>(bytes, size), capacity))
            text = std::move(*unpacked);
    }
    // Runs even after a failure, so any earlier catalogue is replaced by an empty line list.
    LoadFromText(text);
}

void TolmerIniFile::LoadFromStream(std::istream& stream)
{
    // clear() resets a failbit left by an earlier read, without which seekg would do nothing; the
    // whole stream is then read, not just the rest.
    stream.clear();
    stream.seekg(0);
    const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    LoadFromText(text);
}

void TolmerIniFile::LoadFromText(std::string_view text)
{
    Lines.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        // Example: "a\r\n\nb" gives "a", "" and "b"; a trailing line break adds no empty last
        // line.
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        Lines.emplace_back(text.substr(i, end - i));
        // CR then LF is consumed as one break, while LF then CR counts as two.
        if (end < text.size() && text[end] == '\r') ++end;
        if (end < text.size() && text[end] == '\n') ++end;
        i = end;
    }
    BuildIndex();
}

namespace {

// Where key + "=" first stands in text, without building that pattern.
std::size_t FindKey(std::string_view text, std::string_view key)
{
    // A match not followed by '=' is skipped and the search resumes one character later, so key
    // "id" also matches inside "pid=1".
    for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1))
        if (at + key.size() < text.size() && text[at + key.size()] == '=') return at;
    return std::string_view::npos;
}

} // namespace

void TolmerIniFile::BuildIndex()
{
    const std::size_t count = Lines.size();
    // Filled from the back: each line takes the next line's index if that line holds '[', else the
    // next line's entry. For ["[a]", "x=1", "[b]"] this gives [2, 2, 3].
    nextBracket_.assign(count, count);
    for (std::size_t i = count; i-- > 1;)
        nextBracket_[i - 1] = Lines[i].find('[') != std::string::npos ? i : nextBracket_[i];
    headers_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& line = Lines[i];
        // A name without brackets is found exactly where "[" name "]" stands
        // with no other bracket between: that is each "[" up to the next "]".
        for (std::size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
            // A '[' met before any ']' restarts the name at that '[', so "[[a]" yields "a" only.
            const std::size_t close = line.find_first_of("[]", open + 1);
            if (close == std::string::npos) break;
            // try_emplace keeps the first line a name appears on, matching the scan's first-match
            // rule.
            if (line[close] == ']')
                headers_.try_emplace(line.substr(open + 1, close - open - 1), static_cast<int>(i));
        }
    }
}

int TolmerIniFile::FindSection(std::string_view name) const
{
    // A name holding a bracket can never be a key of the index, so it takes the full scan, as a
    // stale index does.
    if (IndexCurrent() && name.find_first_of("[]") == std::string_view::npos) {
        const auto found = headers_.find(name);
        return found == headers_.end() ? -1 : found->second;
    }
    const std::string pattern = "[" + std::string(name) + "]";
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].find(pattern) != std::string::npos) return static_cast<int>(i);
    return -1;
}

int TolmerIniFile::FindSectionEnd(int start) const
{
    // If the next bracketed line after a header at 0 is 5, the section ends at 4; if there is
    // none, it ends at the last line.
    if (IndexCurrent() && start >= 0 && static_cast<std::size_t>(start) < Lines.size())
        return static_cast<int>(nextBracket_[static_cast<std::size_t>(start)]) - 1;
    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < Lines.size(); ++i)
        if (Lines[i].find('[') != std::string::npos) return static_cast<int>(i) - 1;
    return static_cast<int>(Lines.size()) - 1;
}

std::optional<std::string_view> TolmerIniFile::FindValue(std::string_view section, std::string_view key) const
{
    const int s = FindSection(section);
    if (s < 0) return std::nullopt;
    const int e = FindSectionEnd(s);
    // The search starts below the header, so a key on the header line itself is never found.
    for (int i = s + 1; i <= e; ++i) {
        const std::string_view trimmed = platform::TrimmedView(Lines[static_cast<std::size_t>(i)]);
        const std::size_t p = FindKey(trimmed, key);
        if (p != std::string_view::npos) return trimmed.substr(p + key.size() + 1);
    }
    return std::nullopt;
}

int32_t TolmerIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const std::optional<std::string_view> value = FindValue(section, key);
    if (!value) return defaultValue;
    // The default covers only a missing section or key; a value that is found but unreadable
    // throws instead.
    return platform::StrToInt(*value);
}

std::string TolmerIniFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const
{
    const std::optional<std::string_view> value = FindValue(section, key);
    if (!value) return std::string(defaultValue);
    // An empty or one-character value gives the empty string, not the default; the two end
    // characters are dropped whatever they are.
    if (value->size() < 2) return {};
    return std::string(value->substr(1, value->size() - 2));
}

void TolmerIniFile::ReadSections(std::vector<std::string>& list) const
{
    list.clear();
    for (const std::string& line : Lines) {
        const std::size_t a = line.find('[');
        const std::size_t b = line.find(']');
        // A line with several bracket pairs lists only the text between its first '[' and first
        // ']'.
        if (a == std::string::npos || b == std::string::npos) continue;
        // A "]" before the "[" gives the empty name.
        list.push_back(b > a ? line.substr(a + 1, b - a - 1) : std::string());
    }
}

} // namespace dali
