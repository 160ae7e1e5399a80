#pragma once
// Paths are UTF-8 texts everywhere in the client; these turn them into what the
// platform's file calls take. On Linux the bytes go through unchanged; on Windows
// they become UTF-16 for the wide-character calls, so folders and user names in
// Cyrillic work. Every place that opens, creates, renames or removes a file or a
// folder takes its path through here.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace FileSystem {

// The path for std::filesystem, the streams of <fstream> and pugixml's load_file
// (whose wide overload takes path.c_str() on Windows).
std::filesystem::path NativePath(std::string_view utf8);

// A path back as UTF-8.
std::string Utf8Path(const std::filesystem::path& path);

// std::fopen of a UTF-8 path (_wfopen on Windows); nullptr with errno set.
std::FILE* OpenFile(const std::string& path, const char* mode);

// A new file "<target>.XXXXXX" beside `target`, opened for binary writing, with the
// permissions a new file of this user gets. Its name goes to `created`. nullptr with
// errno set when it cannot be made.
std::FILE* CreateFileBeside(const std::string& target, std::string& created);

// Writes what the file's buffers hold through to the disk; 0 or an errno value.
int FlushToDisk(std::FILE* file);

// Puts `from` in the place of `target` in one step (an existing target is replaced);
// 0 or an errno value.
int PutInPlace(const std::string& from, const std::string& target);

// Removes the file; a file that is not there is no failure.
void RemoveFile(const std::string& path);

} // namespace FileSystem
