#pragma once
// The writer behind a save: a file replaced whole.

#include "platform/core/FileLock.h"

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with text, or creates it. Where the file allows,
// the text goes to a new file in the same folder, is flushed to disk and
// renamed over the target; the new file first takes the target's owner,
// group, extended attributes (its ACL among them) and permission bits. That
// needs a file we may write, in a folder we may write and that lets names
// go again (not append-only), with no second hard link, that is no mount
// point, whose owner, group and attributes we may set on the new file (we
// own it, or are root). Any other file we may write is overwritten in place,
// which keeps its mode, owner, attributes and links; so is one whose folder
// has no room for a new file (read-only or full: a file mounted there). In
// place, a text over the file-size limit is refused and the new length
// reserved first, so a full disk or the limit refuses the save with the old
// text whole, and the file is shortened only after the text is written. A
// file we may not write is refused (EACCES) and left as it is. A symbolic
// link stays and the file it names is written; a link in a shared sticky
// folder that is neither ours nor the folder owner's is refused (EACCES).
// Anything that is not a regular file is left alone (EISDIR for a folder,
// EINVAL otherwise).
//
// The save holds an exclusive flock on the file it replaces until the
// rename, or to the end of the write in place, waiting as wait says for
// another save or load to end (kFileInUse when it does not).
//
// The new file has no name until just before the rename where the file
// system allows, so a save that is killed leaves nothing behind; elsewhere
// it is a hidden ".<name>.~wdc-unsaved~XXXXXXXX", and one left by a killed
// save of the same file is removed by the next save. No other file goes.
//
// Returns 0, or the errno of the step that failed; no new file is left
// behind. partlyWritten (when given) is set when a write in place failed
// after it had begun to change the file, which then holds part of the text
// or the whole text not yet safely on disk.
int ReplaceFile(const std::string& path, std::string_view text, bool* partlyWritten = nullptr,
                const LockWait& wait = {});

// For tests that cannot mount a read-only or full file system: while not 0,
// making the new file beside the target fails with this errno (EROFS,
// ENOSPC, EDQUOT), as in such a folder. Process-wide; tests only.
void SimulateNoNewFile(int error);

} // namespace platform
