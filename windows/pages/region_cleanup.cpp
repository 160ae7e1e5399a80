#include "windows/pages/region_cleanup.h"

#include "sql/conditions.h"

namespace {

constexpr std::string_view Vedrin = "ВЕДРИНСКАЯ ОБЛАСТЬ";

} // namespace

const std::array<RegionRename, 16> RegionRenames = {{
    // a settlement for the district that holds it
    {"П. ЛЕСОГОРСКИЙ", "ЛЕСОГОРСКИЙ РАЙОН"},
    // the neighbouring region
    {"ВЕД. ОБЛ.", Vedrin},                 // abbreviations, each with a full stop
    {"ВЕД. ОБЛ. ", Vedrin},                // the same with a trailing blank
    {"ВЕДОБЛ, ЗАРЕЧЕНСКИЙ РАЙОН", Vedrin}, // run together, then a district
    {"ВЕДОБЛАСТЬ", Vedrin},                // abbreviation and the full region word
    {"ВЕДРИНСК-СТАРОГОРСК", Vedrin},       // two of its cities
    {"ВЕДРЕНСКАЯ ОБЛ.", Vedrin},           // misspelt
    {"ВЕДРИНСКАЯ ОБЛ", Vedrin},
    {"ВЕДРИНСКАЯ ОБЛ.", Vedrin},
    {"ВЕДРИНСКАЯ", Vedrin},
    {"ВЕДРИНСКИЙ", Vedrin},
    {"ВЕДРИНСКОЙ ОБЛ", Vedrin}, // genitive
    {"ВЕДРИНСКОЙ ОБЛ.", Vedrin},
    {"ВЕДРИСКАЯ ОБЛ", Vedrin},       // a letter missing
    {"ВДРИНСКАЯ ОБЛ.", Vedrin},      // another letter missing
    {" ВЕДРИНСКАЯ ОБЛАСТЬ", Vedrin}, // a leading blank
}};

std::vector<std::string> RegionCleanupStatements()
{
    std::vector<std::string> statements;
    statements.reserve(RegionRenames.size());
    for (const RegionRename& rename : RegionRenames)
        statements.push_back(GetReplaceValueSQL("UkusRegion", rename.oldText, rename.newText));
    return statements;
}
