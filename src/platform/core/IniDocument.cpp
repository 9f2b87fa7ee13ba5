#include "platform/core/IniDocument.h"

#include "platform/core/FileLock.h"
#include "platform/core/FileReplace.h"
#include "platform/core/Files.h"
#include "platform/core/TextConv.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// No configuration comes near this; a larger file is some other file, and
// reading it whole would cost the memory of its size.
constexpr off_t kLargestFile = 16 * 1024 * 1024;

// Why text is no 8-bit text, judged by its start: a byte order mark, or NUL
// bytes as UTF-16 and UTF-32 put into every character of Latin text; or
// nothing. Read as 8-bit text, such a file loses every section and a save
// would write its NUL bytes back.
const char* WideTextKind(std::string_view text)
{
    if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        text.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32 text";
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16 text";
    const std::string_view start = text.substr(0, 512);
    if (start.find('\0') == std::string_view::npos) return nullptr;
    // Latin characters in UTF-32 leave two bytes of every four zero (LE: the
    // last two, BE: the first two); in UTF-16 one byte of every two.
    auto zeroAt = [start](std::size_t step, std::size_t first, std::size_t count) {
        const std::size_t units = start.size() / step;
        for (std::size_t u = 0; u < units; ++u)
            for (std::size_t k = first; k < first + count; ++k)
                if (start[u * step + k] != '\0') return false;
        return units > 0;
    };
    if (zeroAt(4, 2, 2) || zeroAt(4, 0, 2)) return "UTF-32 text";
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (start[i] == '\0') ++(i % 2 ? oddZeros : evenZeros);
    if ((evenZeros == 0) != (oddZeros == 0) && 4 * (evenZeros + oddZeros) >= start.size())
        return "UTF-16 text";
    return "NUL bytes";
}

std::string ReadWholeFile(const std::string& path, const LockWait& wait)
{
    auto fail = [&path](const std::string& reason) {
        return EFileError("Cannot open file \"" + FileNameText(path) + "\". " + reason);
    };
    auto refuse = [&path](const char* why) {
        return EFileError("\"" + FileNameText(path) + "\" is not a configuration file (" + why + ").");
    };
    // Shared with other loads; a save holds the file alone while it writes,
    // so what is read is one text whole, the old or the new.
    struct stat info {};
    const int fd = OpenLocked(
        path, [&path] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }, LOCK_SH,
        wait, info);
    if (fd < 0 && errno == kFileInUse)
        throw EFileError("\"" + FileNameText(path) + "\" is in use by another program, nothing was loaded.");
    if (fd < 0) throw fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A pipe or a device put in the file's place after it was chosen.
    if (!S_ISREG(info.st_mode)) throw refuse("not a regular file");
    if (info.st_size > kLargestFile) throw refuse("larger than 16 MiB");
    // Read to its end, which need not be the size seen: a file that grows
    // meanwhile is still refused beyond the limit.
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw fail(std::strerror(errno));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > static_cast<std::size_t>(kLargestFile))
            throw refuse("larger than 16 MiB");
    }
    if (const char* kind = WideTextKind(text)) throw refuse(kind);
    return text;
}

// The key of a "key=value" line, or nothing for a line without "=".
std::string_view LineKey(std::string_view line, bool& hasEquals)
{
    const auto eq = line.find('=');
    hasEquals = eq != std::string_view::npos;
    return hasEquals ? line.substr(0, eq) : std::string_view{};
}

} // namespace

IniDocument::IniDocument(std::string fileName) : fileName_(std::move(fileName))
{
    if (FileExists(fileName_)) SetText(ReadWholeFile(fileName_, {}));
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const
{
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
        if (SameText(it->name, name)) return &*it;
    return nullptr;
}

IniDocument::Section* IniDocument::FindSection(std::string_view name)
{
    return const_cast<Section*>(static_cast<const IniDocument*>(this)->FindSection(name));
}

int IniDocument::FindKey(const Section& section, std::string_view key)
{
    for (int i = static_cast<int>(section.lines.size()) - 1; i >= 0; --i) {
        bool hasEquals = false;
        const auto lineKey = LineKey(section.lines[i], hasEquals);
        if (hasEquals && SameText(lineKey, key)) return i;
    }
    return -1;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    const Section* s = FindSection(section);
    if (!s) return std::string(defaultValue);
    const int i = FindKey(*s, key);
    if (i < 0) return std::string(defaultValue);
    const std::string& line = s->lines[i];
    return line.substr(line.find('=') + 1);
}

void IniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    std::string line = std::string(key) + "=" + std::string(value);
    const int i = FindKey(*s, key);
    if (i >= 0)
        s->lines[i] = std::move(line);
    else
        s->lines.push_back(std::move(line));
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const std::string text = ReadString(section, key, "");
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return StrToIntDef("$" + text.substr(2), defaultValue);
    return StrToIntDef(text, defaultValue);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, IntToStr(value));
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniDocument::SectionExists(std::string_view section) const
{
    const Section* s = FindSection(section);
    return s && !s->lines.empty();
}

bool IniDocument::ValueExists(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    return s && FindKey(*s, key) >= 0;
}

void IniDocument::Rename(std::string fileName, bool reload, const LockWait& wait)
{
    if (reload) {
        // Read first, so that a file that cannot be read leaves both the
        // content and the name: a later save must not write the old content
        // under the new name.
        std::string text;
        // Anything else than a missing file is read or refused: a pipe put in
        // the file's place must not load as an empty model.
        if (PathExists(fileName)) text = ReadWholeFile(fileName, wait);
        fileName_ = std::move(fileName);
        SetText(text);
    } else {
        fileName_ = std::move(fileName);
    }
}

void IniDocument::UpdateFile(const LockWait& wait) const
{
    bool partlyWritten = false;
    const int error = ReplaceFile(fileName_, ToText(), &partlyWritten, wait);
    if (error == kFileInUse)
        throw EFileError("\"" + FileNameText(fileName_) +
                         "\" is in use by another program, nothing was written.");
    if (error)
        throw EFileError("Cannot create file \"" + FileNameText(fileName_) + "\". " + std::strerror(error) +
                         (partlyWritten ? ". The file is damaged: it holds only part of the configuration." : ""));
}

std::string IniDocument::ToText() const
{
    std::string text;
    for (const Section& s : sections_) {
        text += "[" + s.name + "]\r\n";
        for (const std::string& line : s.lines)
            text += line + "\r\n";
        text += "\r\n";
    }
    return text;
}

void IniDocument::SetText(std::string_view text)
{
    sections_.clear();
    // Some editors start a file with a UTF-8 byte order mark; it is no part
    // of the first line, which would otherwise be no section header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The whole text counts: a NUL byte inside a line is one of its bytes, and
    // at a line's ends it is trimmed like any other control character.
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        // CR LF, a lone CR and a lone LF each end one line.
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

        if (line.empty() || line[0] == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back(Section{Trim(std::string_view(line).substr(1, line.size() - 2)), {}});
            current = &sections_.back();
            continue;
        }
        if (!current) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            current->lines.push_back(line);
        else
            current->lines.push_back(Trim(std::string_view(line).substr(0, eq)) + "=" +
                                     Trim(std::string_view(line).substr(eq + 1)));
    }
}

} // namespace platform
