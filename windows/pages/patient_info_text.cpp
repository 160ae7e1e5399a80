/*
 * Builds the patient information lines from one case record: each line joins a label and a value,
 * and FlagList turns groups of "Д" fields into one comma-separated list. The blank lines between
 * groups are pushed unconditionally, while the optional fields are dropped when they are empty.
 */
#include "windows/pages/patient_info_text.h"

#include "records/data_records.h"
#include "sql/value_texts.h"

std::string FlagList(std::initializer_list<NamedFlag> fields, std::string_view none)
{
    std::string text;
    for (const NamedFlag& flag : fields) {
        // The pointers must not be null, since each one is dereferenced; only the exact text "Д"
        // adds the name.
        if (*flag.value == "Д") {
            text += flag.name;
            text += ", ";
        }
    }
    // Removes the trailing ", " left after the last name. For example, "КВЭ, МЭ, " becomes "КВЭ,
    // МЭ", and with no names the text stays empty and `none` is returned.
    while (!text.empty() && (text.back() == ',' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string(none) : text;
}

std::vector<std::string> PatientInfoLines(const TSQLRecs& r, std::string_view bitePlaceName)
{
    std::vector<std::string> lines;
    // add always pushes a line, even when the value is empty, so the line's label still shows.
    auto add = [&lines](std::string_view label, std::string_view value) {
        lines.push_back(std::string(label) + std::string(value));
    };
    // addWhenSet leaves out the line, and its label, when the field is empty.
    auto addWhenSet = [&add](std::string_view label, const std::string& value) {
        if (!value.empty())
            add(label, value);
    };

    // The name parts are joined with single spaces even when some are empty, so a missing
    // patronymic leaves a trailing space.
    add("ФИО: \t", r.Fam + " " + r.Im + " " + r.Ot);
    add("Д/р: \t", DateTimeToText(false, r.Dr));
    add("Пол: \t", r.Sex);
    // An empty string in the list becomes an empty line in the text, separating the groups.
    lines.emplace_back();
    add("Дата нападения клеща: \t", DateTimeToText(true, r.DateNapad));
    add("Дата обращения клеща: \t", DateTimeToText(false, r.DateObr));
    add("Дата удаления клеща:  \t", DateTimeToText(true, r.DateIzvl));
    add("Дата иммуноглобулина: \t", DateTimeToText(false, r.DateImmunog));
    add("Дата вакцинации:      \t\t", DateTimeToText(false, r.DateVakzin));
    lines.emplace_back();
    add("Лабораторное исследование: \t", FlagList({{&r.LabIFAKlesh, "ИФА клеща"},
                                                   {&r.LabPCRKlesh, "ПЦР клеща"},
                                                   {&r.LabIFAHuman, "ИФА человека"},
                                                   {&r.LabPCRHuman, "ПЦР человека"}},
                                                  "не проводилось"));
    add("Заболевание у клеща: \t\t", FlagList({{&r.ZabolKVEKlesh, "КВЭ"},
                                               {&r.ZabolKBKlesh, "КБ"},
                                               {&r.ZabolMEKlesh, "МЭ"},
                                               {&r.ZabolGAKlesh, "ГА"}},
                                              "не обнаружено"));
    add("Заболевание человека: \t\t",
        FlagList({{&r.ZabolKVE, "КВЭ"}, {&r.ZabolKB, "КБ"}, {&r.ZabolME, "МЭ"}, {&r.ZabolGA, "ГА"}},
                 "не обнаружено"));
    lines.emplace_back();
    // The bite place line is always present; an empty `bitePlaceName` leaves only its label.
    add("Местность где произошло нападение клеща: ", bitePlaceName);
    addWhenSet("Наименование: ", r.MestoName);
    add("Регион: ", r.UkusRegion);
    add("Населенный пункт: ", r.UkusLocality);
    addWhenSet("Улица: ", r.UkusStreet);
    addWhenSet("Дом: ", r.UkusHouse);
    addWhenSet("Квартира: ", r.UkusFlat);
    lines.emplace_back();
    add("Область укуса: ", r.OblUkusa);
    lines.emplace_back();
    addWhenSet("Комментарий: ", r.Comment);
    return lines;
}
