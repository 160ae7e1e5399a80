#pragma once
// The client's constant tables, fixed at build time.

#include <array>
#include <string_view>

// The client's own version; compared with the server's option "version" in single
// precision and shown in the window titles.
inline constexpr float ClientVersion = 1.95f;

// The reporting-year choices; entry 0 means no year condition.
inline constexpr std::array<std::string_view, 9> YearList = {
    "Все года", "2015", "2016", "2017", "2018", "2019", "2020", "2021", "2022",
};

// Column captions of the case list (entries 0 to 13) and the work list (14 to 16).
inline constexpr std::array<std::string_view, 17> ListCaptions = {
    "№",
    "Фамилия",
    "Имя",
    "Отчество",
    "Пол",
    "Рождён",
    "Дата нападения",
    "Дата и время извлечения",
    "Дата вакцинации",
    "Дата иммуноглобулинизации",
    "Область укуса",
    "Заболевание клеща",
    "Заболевание человека",
    "Лабораторное исследование",
    "Дата ввода записи",
    "Дата обследования",
    "Введено записей",
};
