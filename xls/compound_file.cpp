/*
 * Tells whether a buffer holds at least 512 bytes and starts with the eight-byte compound document
 * signature.
 */
#include "xls/compound_file.h"

#include <cstring>

namespace xls {

bool hasCompoundSignature(const void* data, std::size_t size)
{
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= 512 && std::memcmp(data, signature, 8) == 0;
}

} // namespace xls
