#pragma once
// Upper case of UTF-8 texts, independent of the process locale.

#include <string>
#include <string_view>

// Upper-cases Latin (ASCII and Latin-1), Greek and Cyrillic letters, ё/Ё included;
// every other character, and bytes that are no valid UTF-8, stay as they are.
std::string Utf8UpperCase(std::string_view text);
