#pragma once

#include <string>
#include <string_view>

// Small text helpers shared by every layer. Names on the wire (table, field and
// element names) compare without regard to the case of Latin letters only, as
// the server does; other letters compare exactly.

// True when a and b are equal, ignoring the case of A-Z.
bool SameTextAscii(std::string_view a, std::string_view b);

// Appends the UTF-8 encoding of a code point to out.
void AppendUtf8(std::string& out, char32_t codePoint);
