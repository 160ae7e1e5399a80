/*
 * Builds the case list's SQL statement and its count label text.
 */
#include "windows/pages/case_list_query.h"

#include "sql/conditions.h"

std::string ListStatement(std::string_view year, int filterKind, std::string_view orderBy)
{
    std::string sql = "select * from recs r";
    sql += AddWhere(AddYearFilter(GetBaseFilter(0), year));
    AddRecsFilter(sql, filterKind);
    // The ORDER BY text is appended as given, so it must bring its own leading space.
    sql += orderBy;
    return sql;
}

std::string ListCountText(int rowCount) { return "Кол-во записей: " + std::to_string(rowCount); }
