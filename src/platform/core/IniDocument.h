#pragma once
// In-memory INI document: the configuration model and its file format.
// Sections and lines keep their order; names and keys compare without regard
// to case and the last occurrence of a name or key is the one read and written.

#include "platform/core/FileLock.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file could not be opened for reading or created for writing.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniDocument {
public:
    struct Section {
        std::string name;
        std::vector<std::string> lines;  // "key=value", or a kept line without "="
    };

    // An empty model that belongs to no file.
    IniDocument() = default;
    // A model on fileName, filled from it when the file exists. Raises
    // EFileError when the file exists but cannot be read (as Rename).
    explicit IniDocument(std::string fileName);

    const std::string& FileName() const { return fileName_; }
    const std::vector<Section>& Sections() const { return sections_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Gives the model a new file name; with reload the model is emptied and,
    // when that file exists, filled from it, under a shared lock that waits
    // for a save of the file to end (as wait says). Raises EFileError (model
    // and file name kept) when the file exists but cannot be read, stays
    // locked, or is no configuration file: no regular file, UTF-16 or UTF-32
    // text (also without a byte order mark: NUL bytes near its start), or
    // larger than 16 MiB.
    void Rename(std::string fileName, bool reload, const LockWait& wait = {});
    // Writes the whole model to its file (ReplaceFile, waiting as wait says);
    // raises EFileError when it cannot. The file then keeps what it held,
    // unless a write in place failed once it had begun, which the error's
    // text then says.
    void UpdateFile(const LockWait& wait = {}) const;

    // The model as file text (CR LF line ends) and from file text.
    std::string ToText() const;
    void SetText(std::string_view text);
    void Clear() { sections_.clear(); }

private:
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    static int FindKey(const Section& section, std::string_view key);

    std::string fileName_;
    std::vector<Section> sections_;
};

} // namespace platform
