/*
 * Converts UTF-8 strings to and from std::filesystem::path through char8_t strings, and removes
 * files with an error_code that is never read, so a failed removal is neither reported nor thrown.
 */
#include "records/file_system.h"

#include <system_error>

namespace FileSystem {

std::filesystem::path NativePath(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(NativePath(path), ec);
}

} // namespace FileSystem
