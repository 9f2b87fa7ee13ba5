#pragma once
// The writer behind a save: a file replaced whole.

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with text, or creates it. Where the file allows,
// it then holds either its previous content or the whole text, never part of
// it: the text goes to a new file in the same folder, is flushed to disk and
// renamed over the target, which keeps the target's permission bits, owner
// and group. That needs a file we may write, in a folder we may write, with
// no second hard link, whose owner and group we may set on the new file (we
// own it, or are root). Any other file we may write is overwritten in place,
// as plain editors do, which keeps its mode, owner and links; a write that
// fails midway can then leave part of the text. A file we may not write is
// refused (EACCES) and left as it is. A symbolic link stays and the file it
// names is written. Anything that is not a regular file is left alone (EISDIR
// for a folder, EINVAL otherwise). Returns 0, or the errno of the step that
// failed; no new file is left behind.
int ReplaceFile(const std::string& path, std::string_view text);

} // namespace platform
