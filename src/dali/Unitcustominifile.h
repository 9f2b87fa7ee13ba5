#pragma once
// Line-oriented reader of the INI-style text stored among the program's packed
// resources (the DALI command catalogue). It shares none of the configuration
// model's rules: sections and keys are found by substring and the first match
// wins. The loads index the section headers and section ends once, so that a
// read does not scan the whole text; Lines is read, not edited, by others.

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dali {

class TolmerIniFile {
  public:
    // Receives the texts of failed resource steps; the window shows them as
    // plain message boxes. The reader itself never shows anything.
    using MessageSink = std::function<void(const std::string&)>;

    TolmerIniFile() = default;
    explicit TolmerIniFile(MessageSink showMessage);

    // Replaces the lines with the decompressed text of resource id. A failed
    // step reports its text and the later steps run on with what they have,
    // so a missing resource ends in an empty line list.
    void LoadFromCompressedResource(uint16_t id);

    // Rewinds the stream and replaces the lines with its text.
    void LoadFromStream(std::istream& stream);

    // Replaces the lines with text, split at CR LF, lone CR and lone LF.
    void LoadFromText(std::string_view text);

    // Index of the first line holding "[" + name + "]" anywhere, -1 when none.
    int FindSection(std::string_view name) const;

    // Index of the last line of the section whose header is at start: the line
    // before the next line holding "[" anywhere, or the last line.
    int FindSectionEnd(int start) const;

    // Raises platform::EConvertError when the found value is no integer.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;

    // The found value without its first and last character (the quotes).
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // The text between the first "[" and the first "]" of every line holding both.
    void ReadSections(std::vector<std::string>& list) const;

    std::vector<std::string> Lines;

  private:
    // The value behind the first key + "=" in the section's trimmed lines.
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
    void Show(const std::string& text) const;
    void BuildIndex();
    bool IndexCurrent() const { return nextBracket_.size() == Lines.size(); }

    MessageSink showMessage_;
    // For each line: the first line after it that holds "[" (Lines.size() when none).
    std::vector<std::size_t> nextBracket_;
    // Looks names up without making a string of them.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // The name of every bracket pair without a bracket inside, to the first
    // line holding it.
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> headers_;
};

} // namespace dali
