/*
 * Flips the ORDER BY direction by filling every "?" of a template: " ORDER BY r.id ASC" with
 * OrderByName gives "fam DESC, im DESC, ot DESC".
 */
#include "sql/sort_orders.h"

std::string ToggleSortOrder(std::string_view current, std::string_view orderTemplate)
{
    const std::string_view word = current.ends_with(" ASC") ? "DESC" : "ASC";
    std::string out;
    out.reserve(orderTemplate.size() + 16);
    for (char c : orderTemplate) {
        if (c == '?')
            out += word;
        else
            out += c;
    }
    return out;
}
