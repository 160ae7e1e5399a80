// Stand-in for the compound documents on Windows until their structured-storage
// implementation is built: every workbook fails with this reason.
#include "xls/compound_file.h"

#include <stdexcept>

namespace xls {
namespace {
constexpr const char* Missing = "compound documents are not built into this Windows client";
}

bool readCompoundDocument(const void*, std::size_t, CompoundDocument&, std::string& error)
{
    error = Missing;
    return false;
}

std::string writeCompoundDocument(const CompoundDocument&) { throw std::runtime_error(Missing); }

void writeCompoundDocument(const CompoundDocument&, std::FILE*) { throw std::runtime_error(Missing); }

} // namespace xls
