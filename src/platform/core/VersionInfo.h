#pragma once
// Version information of the program file: the project version compiled in,
// under language 0409 with code page 04E4, queried by key paths.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct VersionBlock {
    std::vector<std::pair<uint16_t, uint16_t>> translations;  // language, code page
    std::map<std::string, std::string> strings;               // full key path -> value
};

// The program's own version block (what the build put in).
VersionBlock ProgramVersionBlock();

// "\VarFileInfo\Translation": the first (language, code page), if any.
std::optional<std::pair<uint16_t, uint16_t>> QueryTranslation(const VersionBlock& block);
// The string value at keyPath, or nothing.
std::optional<std::string> QueryString(const VersionBlock& block, const std::string& keyPath);

} // namespace platform
