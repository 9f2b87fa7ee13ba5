#include "platform/core/Resources.h"

#include <zlib.h>

#include <vector>

namespace platform {

namespace {
ResourceTable gTable;
}

void InstallResourceTable(ResourceTable table)
{
    gTable = table;
}

std::optional<std::span<const unsigned char>> FindResource(long id)
{
    for (std::size_t i = 0; i < gTable.count; ++i)
        if (gTable.entries[i].id == id)
            return std::span<const unsigned char>(gTable.entries[i].data, gTable.entries[i].size);
    return std::nullopt;
}

std::optional<std::string> Uncompress(std::span<const unsigned char> packed, std::size_t capacity)
{
    std::vector<Bytef> buffer(capacity);
    uLongf length = static_cast<uLongf>(capacity);
    if (uncompress(buffer.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buffer.data()), length);
}

} // namespace platform
