#pragma once
// The OLE compound document around a workbook, read and written through libgsf on
// Linux (compound_file_linux.cpp) and through the system's structured storage
// (ole32) on Windows (compound_file_windows.cpp). The whole tree is held in memory:
// the workbook stream is parsed by the caller, every other stream and storage
// (summary information and the like) is written back as read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace xls {

using ClassId = std::array<std::uint8_t, 16>; // the bytes as the file holds them

struct CompoundEntry {
    std::string name; // UTF-8
    bool storage = false;
    ClassId classId{};                   // storages only
    std::string data;                    // streams only
    std::vector<CompoundEntry> children; // storages only
};

struct CompoundDocument {
    ClassId rootClassId{};
    std::vector<CompoundEntry> entries; // children of the root, in directory order
};

// True when the bytes start like a compound document (its signature, one header's size).
bool hasCompoundSignature(const void* data, std::size_t size);

// Reads a compound document from memory. False (with a reason) for anything that is not
// a readable compound document. Limits: nesting of 32 storages, 256 MiB of stream data.
bool readCompoundDocument(const void* data, std::size_t size, CompoundDocument& document, std::string& error);

// The bytes of a compound document holding `document`. Throws std::runtime_error.
std::string writeCompoundDocument(const CompoundDocument& document);
// The same bytes written into `file` from its current position (on Linux without a
// copy in memory); the file stays open. Throws std::runtime_error.
void writeCompoundDocument(const CompoundDocument& document, std::FILE* file);

} // namespace xls
