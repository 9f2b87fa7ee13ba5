#pragma once
// File queries the window needs: existence and the last-write time; and the
// writer that replaces a file whole.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True for an existing regular file.
bool FileExists(const std::string& path);
// Last-write time of a file as local "dd.mm.yyyy hh:nn:ss", or nothing.
std::optional<std::string> FileAgeText(const std::string& path);

// Replaces the file at path with text, or creates it, so that the file holds
// either its previous content or the whole text, never part of it: the text
// goes to a new file in the same folder, is flushed to disk and then renamed
// over the target. A replaced file keeps its permission bits (and its owner
// where we may set it); a symbolic link stays and the file it names is
// replaced. Anything that is not a regular file is left alone (EISDIR for a
// folder, EINVAL otherwise). Returns 0, or the errno of the step that failed;
// then no new file is left behind and the previous file is untouched.
int ReplaceFile(const std::string& path, std::string_view text);

// A path (the file system's bytes, UTF-8) as a text of the program's 8-bit
// (Latin-1) messages: "j\xC3\xB6rg" becomes "j\xF6rg"; a character Latin-1
// lacks becomes "?", and a byte that is no UTF-8 stays as it is.
std::string FileNameText(const std::string& path);

} // namespace platform
