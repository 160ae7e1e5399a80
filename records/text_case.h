#pragma once
// Upper case of UTF-8 texts, independent of the process locale.

#include <string>
#include <string_view>

// Upper-cases Latin (ASCII, Latin-1 and Latin Extended-A), Greek and Cyrillic
// letters, ё/Ё and the letters of the other Cyrillic alphabets included; every other
// character, and bytes that are no valid UTF-8, stay as they are.
std::string Utf8UpperCase(std::string_view text);
