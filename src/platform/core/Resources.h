#pragma once
// The program's own packed resources: files compressed with zlib at build
// time into a table by id (the stand-in for RCDATA resources).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

struct ResourceEntry {
    long id;
    const unsigned char* data;
    std::size_t size;
};

struct ResourceTable {
    const ResourceEntry* entries = nullptr;
    std::size_t count = 0;
};

// Generated tables (see cmake/PackResources.cmake).
ResourceTable ProgramResources();

// The table the program looks resources up in; a program or test installs it once.
void InstallResourceTable(ResourceTable table);

// The compressed bytes of resource id, or nothing when the table holds no such id.
std::optional<std::span<const unsigned char>> FindResource(long id);

// zlib's uncompress into a buffer of the given capacity; nothing on any error
// (including a text longer than the capacity).
std::optional<std::string> Uncompress(std::span<const unsigned char> packed, std::size_t capacity);

} // namespace platform
