#pragma once
// The writer behind a save: a file replaced whole.

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with text, or creates it. Where the file allows,
// the text goes to a new file in the same folder, is flushed to disk and
// renamed over the target; the new file first takes the target's owner,
// group, extended attributes (its ACL among them) and permission bits. That
// needs a file we may write, in a folder we may write, with no second hard
// link, that is no mount point, whose owner, group and attributes we may set
// on the new file (we own it, or are root). Any other file we may write is
// overwritten in place, which keeps its mode, owner, attributes and links:
// the new length is reserved first, so a full disk or a file-size limit
// refuses the save with the old text whole, the file is shortened only
// after the text is written, and an exclusive flock keeps two saves from
// mixing their texts. A file we may not write is refused (EACCES) and left
// as it is. A symbolic link stays and the file it names is written.
// Anything that is not a regular file is left alone (EISDIR for a folder,
// EINVAL otherwise).
//
// The new file has no name until just before the rename where the file
// system allows, so a save that is killed leaves nothing behind; elsewhere
// it is a hidden ".<name>.XXXXXXXX", and one left by a killed save of the
// same file is removed by the next save.
//
// Returns 0, or the errno of the step that failed; no new file is left
// behind. partlyWritten (when given) is set when a write in place stopped
// after it had begun to change the file, which then holds part of the text.
int ReplaceFile(const std::string& path, std::string_view text, bool* partlyWritten = nullptr);

} // namespace platform
