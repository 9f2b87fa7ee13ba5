#pragma once
// File queries the window needs: existence and the last-write time; and a
// path as message text.

#include <optional>
#include <string>

namespace platform {

// True for an existing regular file.
bool FileExists(const std::string& path);
// True when anything is at path (a file, a folder, a pipe, ...).
bool PathExists(const std::string& path);
// Last-write time of a file as local "dd.mm.yyyy hh:nn:ss", or nothing.
std::optional<std::string> FileAgeText(const std::string& path);

// A path (the file system's bytes, UTF-8) as a text of the program's 8-bit
// (Latin-1) messages: "j\xC3\xB6rg" becomes "j\xF6rg"; a character Latin-1
// lacks becomes "?", and a byte that is no UTF-8 stays as it is.
std::string FileNameText(const std::string& path);

} // namespace platform
