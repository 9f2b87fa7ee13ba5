/*
 * Builds the program's version block in memory and answers queries on it: the first translation,
 * or a string by its exact key path, with nothing when either is absent.
 */
#include "platform/core/VersionInfo.h"


namespace platform {

VersionBlock ProgramVersionBlock()
{
    VersionBlock block;
    block.translations.emplace_back(0x0409, 0x04E4);
    // The key paths embed 040904E4, the same language and code page pushed just above.
    block.strings["\\StringFileInfo\\040904E4\\FileVersion"] = WDC_VERSION;
    block.strings["\\StringFileInfo\\040904E4\\ProductVersion"] = WDC_VERSION;
    return block;
}

std::optional<std::pair<uint16_t, uint16_t>> QueryTranslation(const VersionBlock& block)
{
    if (block.translations.empty()) return std::nullopt;
    return block.translations.front();
}

std::optional<std::string> QueryString(const VersionBlock& block, const std::string& keyPath)
{
    const auto it = block.strings.find(keyPath);
    if (it == block.strings.end()) return std::nullopt;
    return it->second;
}

} // namespace platform
