/*
 * Applies the daily mark's time window and marked day, and builds the SQL that finds a stored mark
 * and the work list. The work list is a UNION of the organisation's marks and its case counts per
 * visit date.
 */
#include "windows/pages/daily_mark.h"

#include "server_link/inline_params.h"
#include "sql/conditions.h"

namespace {

const QTime WindowOpens(6, 0);
const QTime WindowCloses(10, 0);

} // namespace

bool MarkWindowOpen(const QTime& time) { return time >= WindowOpens && time <= WindowCloses; }

QDate MarkedDay(const QDateTime& now)
{
    // At 09:30 this gives the day before today; at 10:00:01 it gives today.
    return now.time() <= WindowCloses ? now.date().addDays(-1) : now.date();
}

TDateTime MarkDateTime(const QDate& day) { return EncodeDate(day.year(), day.month(), day.day()); }

std::string MarkCondition(std::int32_t mo, const QDate& day)
{
    return FormatUTF8("MO = ? and DateMark = ?", {mo, DateTimeToBoundIso(MarkDateTime(day))});
}

std::string WorkListSql(std::string_view year)
{
    // Both halves call their table r, so one organisation condition serves both.
    const std::string marksOf = GetMOFilter(0);
    const std::string casesOf = GetMOFilter(0);
    const std::string yearCondition = AddYearFilter(GetBaseFilter(0), year);
    // Mark codes 0, 1 and 2 become captions in the Mark column; any other code leaves it NULL,
    // since the CASE has no ELSE.
    std::string sql = "select Created, Date(r.DateMark) as DateObr, (CASE WHEN mark = 0 THEN "
                      "\"ВВЕДЕНЫ ПОСЛЕ ОТЧЕТНОГО ПЕРИОДА\" WHEN mark = 1 THEN "
                      "\"ВВЕДЕНЫ ПОСЛЕ ОТМЕТКИ ОБ ОТСУТСТВИИ\" WHEN mark = 2 THEN "
                      "\"УКУШЕННЫЕ ОТСУТСТВУЮТ\" END) as Mark from work r WHERE ";
    sql += marksOf;
    sql += " UNION ";
    sql += "select Created, ";
    sql += "DateObr, count(DateObr) as Mark from recs r";
    sql += " WHERE ";
    sql += casesOf;
    // For all years the condition is empty, so the AND is left out and only the organisation
    // filter applies.
    if (!yearCondition.empty()) {
        sql += " AND ";
        sql += yearCondition;
    }
    sql += " GROUP BY ";
    sql += "DateObr";
    sql += " Order by Created";
    return sql;
}
