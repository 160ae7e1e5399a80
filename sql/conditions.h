#pragma once
// Builders of the recurring pieces of the client's SQL texts. Bound values go in
// as inline parameter markers through FormatUTF8 (server_link/inline_params.h);
// column names, the year, the list filters and sort words go in plainly.
// None of them raises on its inputs.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/date_time.h"

// Date bases of a period: the column compared and how its bounds travel.
inline constexpr int BasisCreated = 0;      // r.Created, packed date-times
inline constexpr int BasisDateNapad = 1;    // DateNapad, ISO-8601 texts
inline constexpr int BasisDateObr = 2;      // DateObr, ISO-8601 texts
inline constexpr int BasisWorkCreated = 10; // work.Created, packed date-times

// "r.mo = ?" with the id bound; id 0 means CurrentMO (which may be 0 or -1).
std::string GetMOFilter(std::int32_t moId);

// "<column> BETWEEN ? AND ?" from the first day to the last day plus 23:59:59.
// Basis 1 and 2 bind ISO texts "yyyy-mm-ddThh:nn:ss.zzzZ"; 10 and every other
// value bind packed date-times (any basis other than 1, 2 and 10 acts as 0).
std::string GetPeriodFilter(int basis, TDateTime firstDay, TDateTime lastDay);

// The ISO-8601 bound text of a period: "2022-01-01T00:00:00.000Z" (no zone
// conversion: the local time is written and marked "Z").
std::string DateTimeToBoundIso(TDateTime value);

// "id = ?" with the id bound.
std::string GetIdFilter(std::int32_t id);

// The starting condition of the case list, the search and the work list: "".
std::string GetBaseFilter(int unused);

// column + " >> 6+6+5+5+4 & 4095 " + " = " + year.
std::string GetYearCondition(std::string_view column, std::string_view year);

// The condition with the year condition on "r.Created" joined by " AND " (no
// " AND " after an empty or blank condition); "Все года" adds nothing.
std::string AddYearFilter(std::string_view condition, std::string_view year);

// " WHERE " + condition, or the condition unchanged when it is blank (nothing but
// characters with codes up to 32).
std::string AddWhere(std::string_view condition);

// a + " AND " + b, or a + b when either is blank.
std::string JoinConditions(std::string_view a, std::string_view b);

// sql + " AND " + condition when sql holds the key word WHERE (any letter case, a
// word of its own outside quoted texts and names), else sql + " WHERE " +
// condition; an empty or blank condition leaves sql unchanged.
std::string AddCondition(std::string_view sql, std::string_view condition);

// Adds the case-list filter of kind 1 to 5 to sql through AddCondition; any other
// kind leaves it unchanged.
void AddRecsFilter(std::string& sql, int kind);
// The condition text of a list filter kind, "" outside 1 to 5.
std::string_view RecsFilterCondition(int kind);

// Full years from the birth-date column to the reference-date column, in SQL.
std::string GetAgeExpression(std::string_view birthColumn, std::string_view referenceColumn);

// "update recs set <column> = ? WHERE <column> = ?" with the new value bound to
// the first "?" and the old value to the second.
std::string GetReplaceValueSQL(std::string_view column, std::string_view oldValue, std::string_view newValue);
