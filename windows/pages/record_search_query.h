#pragma once
// What the record search asks the server for. A search text is a name (surname,
// name, patronymic, each by its beginning) or a record number; the answer's first
// column of the first row is the id of the case found.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class SearchKind {
    None,   // empty, or only blanks and control characters: nothing is sent
    Name,   // holds "+", or none of the digits 0-9
    Number, // at least one digit and no "+"
};

SearchKind SearchKindOf(std::string_view text);

// column + " like ?" with word + "%" bound as a text: fam like :('ИВАНОВ%'):.
// An empty word gives the pattern "%" alone.
std::string LikeCondition(std::string_view column, std::string_view word);

// The text split at every blank (a blank at either end or two in a row give an
// empty word); the first word against the surname column, the second (if any)
// against the name column, the third (if any) against the patronymic column,
// joined by " AND ". Words after the third are ignored.
std::string NameConditions(std::string_view text, std::string_view famColumn, std::string_view imColumn,
                           std::string_view otColumn);

// The record number a number text stands for: leading blanks, an optional record
// number sign "#" or "№", an optional "+" or "-", then decimal digits only, within
// 32 bits. Anything else ("$15", "15A", 2147483648) stands for no number.
std::optional<std::int32_t> RecordNumberFromText(std::string_view text);

// The statement for a search text (UTF-8) in the reporting year, ordered opposite
// to the list's current ORDER BY clause:
//   name:   select r.id, fam, im, ot from recs r  WHERE <year AND> fam like .. ORDER BY fam ?, im ?, ot ?
//   number: select id from recs r  WHERE <year AND> id = :(n): ORDER BY r.id ?
// A name is upper-cased first. nullopt when nothing is to be sent: a blank text,
// or a number text that stands for no number.
std::optional<std::string> SearchStatement(std::string_view text, std::string_view year,
                                           std::string_view orderBy);
