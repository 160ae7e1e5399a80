/*
 * Makes a new record and fills it through Client by the ID in the "id" column of a row of
 * ListTable. The ID text must read fully as a 32-bit integer, or invalid_argument is thrown.
 */
#include <charconv>
#include <stdexcept>
#include <string>

#include "records/data_records.h"
#include "server_link/connection.h"

std::unique_ptr<TSQLRecs> TSQLRecs::GetCurrent(std::int32_t row)
{
    std::string_view text;
    if (ListTable) {
        const int column = ListTable->FieldIndex("id");
        if (column >= 0 && row >= 1 && row <= ListTable->RowCount())
            text = ListTable->Get(row, column);
    }
    // the strict conversion of the text to a 32-bit integer
    std::int32_t id = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto r = std::from_chars(begin, end, id);
    // A missing table or column, or a row outside 1..RowCount, leaves the text empty, so it throws
    // too.
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    auto record = std::make_unique<TSQLRecs>();
    if (Client)
        Client->Retrieve(id, *record);
    return record;
}
