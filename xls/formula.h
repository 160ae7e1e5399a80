#pragma once
// Cell formulas: SUM over cells and ranges in A1 notation, compiled to BIFF8 tokens, and
// the recognition of such a SUM among the tokens of a formula read from a file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xls/xls_book.h"

namespace xls {

// Compiles a formula text without its leading "=", e.g. "SUM(C7:D7)" or "sum(A1, B2:C3)"
// (function name in any case, optional $ markers, blanks around the parts). Returns the
// tokens and the summed areas, or std::nullopt for anything else.
struct CompiledFormula {
    std::string tokens;
    std::vector<Area> areas;
};
std::optional<CompiledFormula> compileFormula(std::string_view text);

// The areas of a formula whose tokens are exactly a SUM of references and ranges
// (as Excel, LibreOffice and this layer write it); std::nullopt for any other formula.
std::optional<std::vector<Area>> decodeSum(std::string_view tokens);

} // namespace xls
