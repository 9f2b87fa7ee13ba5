#pragma once
// The writer behind a save: a file replaced whole.

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with text, or creates it, so that the file holds
// either its previous content or the whole text, never part of it: the text
// goes to a new file in the same folder, is flushed to disk and then renamed
// over the target. A replaced file keeps its permission bits (and its owner
// where we may set it); a symbolic link stays and the file it names is
// replaced. Anything that is not a regular file is left alone (EISDIR for a
// folder, EINVAL otherwise). Returns 0, or the errno of the step that failed;
// then no new file is left behind and the previous file is untouched.
int ReplaceFile(const std::string& path, std::string_view text);

} // namespace platform
