#pragma once
// The bytes under a compound document being written, in memory, every byte not yet
// written zero. The system's own ILockBytes on an HGLOBAL leaves what the heap held
// in the parts of a sector the storage never writes (Wine's ole32 writes a
// directory entry at a time): other data of the process would land in the
// workbook, and readers take the stale free entries for broken ones.

// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <string>

namespace xls {

// A new ILockBytes (one reference, released by the caller) over `bytes`, which it
// grows with zeros; the string must outlive it.
ILockBytes* NewZeroedLockBytes(std::string& bytes);

} // namespace xls
