#pragma once
// File queries the window needs: existence and the last-write time.

#include <optional>
#include <string>

namespace platform {

// True for an existing regular file.
bool FileExists(const std::string& path);
// Last-write time of a file as local "dd.mm.yyyy hh:nn:ss", or nothing.
std::optional<std::string> FileAgeText(const std::string& path);

} // namespace platform
