/*
 * Answers file questions with stat(), formats a file's modification time as local text, and turns
 * a UTF-8 path into the 8-bit Latin-1 text that messages use; the functions are independent and
 * share no state.
 */
#include "platform/core/Files.h"

#include <cstdint>
#include <ctime>
#include <sys/stat.h>

namespace platform {

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> FileAgeText(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    return std::string(text);
}

std::string FileNameText(const std::string& path)
{
    std::string text;
    for (std::size_t i = 0; i < path.size();) {
        const auto lead = static_cast<unsigned char>(path[i]);
        // A continuation byte or a lead byte from 0xF8 up gets length 0 and is copied as a raw
        // byte.
        const int length = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= path.size();
        uint32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(path[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // An overlong two-byte form such as C1 81, which decodes to 0x41, is no valid character:
        // only its first byte is copied here, and the next pass copies the 0x81.
        if (!valid || (length == 2 && code < 0x80)) {
            text += path[i++];
            continue;
        }
        // For C3 B6, the code is 0x03 << 6 | 0x36 = 0xF6, which is Latin-1 "ö"; any code above
        // 0xFF becomes "?".
        text += code <= 0xFF ? static_cast<char>(code) : '?';
        i += static_cast<std::size_t>(length);
    }
    return text;
}

} // namespace platform
