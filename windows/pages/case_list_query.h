#pragma once
// What the case list asks the server for, and the texts around it.

#include <array>
#include <string>
#include <string_view>

// "select * from recs r", the reporting-year condition after " WHERE " (none for
// "Все года"), the list filter of kind 1 to 5 (any other kind adds nothing), then
// the ORDER BY clause as it stands.
std::string ListStatement(std::string_view year, int filterKind, std::string_view orderBy);

// The list filter's items, in filter-kind order: no filter first, then kinds 1 to 5.
inline constexpr std::array<std::string_view, 6> ListFilterCaptions = {
    "ВСЕ СЛУЧАИ",
    "ЗАБОЛЕВАНИЕ ЧЕЛОВЕКА",
    "ЗАБОЛЕВАНИЕ КЛЕЩА",
    "ЛАБОРАТОРНОЕ ИССЛЕДОВАНИЕ",
    "ВВЕДЁН ИММУНОГЛОБУЛИН",
    "ПРОВЕДЕНА ВАКЦИНАЦИЯ",
};

// The count label's text for a number of cases: "Кол-во записей: 12".
std::string ListCountText(int rowCount);
