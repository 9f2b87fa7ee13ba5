#include "platform/core/Resources.h"

#include <zlib.h>

#include <algorithm>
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
    // Inflated piece by piece into what the text needs, rather than into a
    // buffer of the whole capacity; a text longer than the capacity fails.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string text;
    int result = Z_OK;
    // One byte beyond the capacity tells a text that fits exactly from a longer one.
    while (result == Z_OK && text.size() <= capacity) {
        const std::size_t room = std::min<std::size_t>(capacity + 1 - text.size(), 64 * 1024);
        const std::size_t at = text.size();
        text.resize(at + room);
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + at);
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        text.resize(at + room - stream.avail_out);
        // No progress with input left means the input ends early.
        if (result == Z_BUF_ERROR) break;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || text.size() > capacity) return std::nullopt;
    return text;
}

} // namespace platform
