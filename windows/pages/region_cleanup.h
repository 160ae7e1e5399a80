#pragma once
// The region clean-up: stored bite regions (Recs.UkusRegion) written in one of a
// fixed set of stray forms are rewritten to their proper name. The table is the
// register's own regional data: a settlement of the Tarven region put in place of
// its district, and fifteen writings of the neighbouring Vedrin region.

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct RegionRename {
    std::string_view oldText;
    std::string_view newText;
};

// In the order the statements go out.
extern const std::array<RegionRename, 16> RegionRenames;

// One "update recs set UkusRegion = ? WHERE UkusRegion = ?" per pair, in table
// order, with the new text bound to the first "?" and the old text to the second.
std::vector<std::string> RegionCleanupStatements();
