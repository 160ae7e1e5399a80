#pragma once
// The rules of the daily mark and the work list, apart from the page that shows
// them: when a mark may be filed, which day it marks, how the stored mark is found
// again, and the work list's statement.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/date_time.h"

// The value of Mark that a daily mark files: no bitten persons that day.
inline constexpr std::int32_t MarkNoBites = 2;

// "Поставить отметку можно только в период с 06.00 до 10.00 текущего дня"
inline constexpr std::string_view MarkOutsideWindowText =
    "Поставить отметку можно только в период с 06.00 до 10.00 текущего дня";

// True from 06:00:00.000 to 10:00:00.000, both included, to the millisecond.
bool MarkWindowOpen(const QTime& time);

// The day a mark filed at `now` stands for: yesterday while the time is not after
// 10:00, today once the clock has passed 10:00 (a click that began inside the
// window and read the clock again just after it).
QDate MarkedDay(const QDateTime& now);

// The day at 00:00 as the register's date-time.
TDateTime MarkDateTime(const QDate& day);

// "MO = ? and DateMark = ?" with the organisation and the day at 00:00 as
// "yyyy-mm-ddT00:00:00.000Z" bound inline.
std::string MarkCondition(std::int32_t mo, const QDate& day);

// The work list of the current organisation: every daily mark of it, with the
// mark's wording in the third column, and, per visit date, the number of its cases
// created in `year` ("Все года": of every year), ordered by creation time.
std::string WorkListSql(std::string_view year);
