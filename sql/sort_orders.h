#pragma once
// ORDER BY templates hold "?" where ASC or DESC goes.

#include <string>
#include <string_view>

inline constexpr std::string_view OrderById = " ORDER BY r.id ?";
inline constexpr std::string_view OrderByName = " ORDER BY fam ?, im ?, ot ?";
inline constexpr std::string_view OrderByArea = " ORDER BY OblUkusa ?, fam ?, im ?, ot ?";
inline constexpr std::string_view OrderByDateNapad = " ORDER BY DateNapad ?, fam ?, im ?, ot ?";

// The template with every "?" replaced by "DESC" when the current clause ends with
// " ASC" (case-sensitive, nothing after it), else by "ASC".
std::string ToggleSortOrder(std::string_view current, std::string_view orderTemplate);
