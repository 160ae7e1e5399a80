#pragma once
// The text of the patient information page: one case as a list of lines, each a
// label followed by a value, with tabs inside the labels lining the values up.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TSQLRecs;

// The lines of `record`, in their fixed order. `bitePlaceName` is the name of the
// dictionary entry the case's MestoUkusa names (empty when there is none). The
// lines of the place name, street, house, flat and comment are left out when that
// field is empty; the empty separator lines always stay.
std::vector<std::string> PatientInfoLines(const TSQLRecs& record, std::string_view bitePlaceName);

// A yes/no field of a case and the name the information shows for it.
struct NamedFlag {
    const std::string* value;
    std::string_view name;
};
// The names of the fields that hold exactly "Д" (a lower-case "д" does not count),
// joined by ", ", or `none` when no field does.
std::string FlagList(std::initializer_list<NamedFlag> fields, std::string_view none);
