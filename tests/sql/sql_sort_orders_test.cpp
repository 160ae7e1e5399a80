/*
 * Checks how ToggleSortOrder builds an ORDER BY clause from a template. The direction word goes
 * into every mark of the template and is chosen only from the end of the current clause. The
 * result depends on the current clause alone, so the same input always gives the same output.
 */
#include "sql/sort_orders.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ToggleSortOrder, OnlyTheEndOfTheCurrentClauseDecides)
{
    struct Case {
        const char* current;
        const char* word;
    };
    // DESC comes only when the current clause ends in a blank followed by upper-case ASC with
    // nothing after it. Lower case, a trailing blank, an ASC earlier in the list and an empty
    // clause all give ASC.
    const Case cases[] = {
        {" ORDER BY r.id ASC", "DESC"},
        {"ASC", "ASC"}, // no blank before the word
        {" ASC", "DESC"},
        {" ORDER BY r.id DESC", "ASC"},
        {" ORDER BY r.id asc", "ASC"},
        {" ORDER BY r.id ASC ", "ASC"},
        {" ORDER BY fam ASC, im DESC", "ASC"},
        {" ORDER BY fam DESC, im ASC", "DESC"},
        {"", "ASC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToggleSortOrder(c.current, OrderById), std::string(" ORDER BY r.id ") + c.word)
            << "'" << c.current << "'";
}

TEST(ToggleSortOrder, EveryMarkOfEveryTemplateGetsTheWord)
{
    struct Case {
        std::string_view orderTemplate;
        const char* expected;
    };
    // A template may hold several marks, and all of them get the same word.
    const Case cases[] = {
        {OrderById, " ORDER BY r.id DESC"},
        {OrderByName, " ORDER BY fam DESC, im DESC, ot DESC"},
        {OrderByArea, " ORDER BY OblUkusa DESC, fam DESC, im DESC, ot DESC"},
        {OrderByDateNapad, " ORDER BY DateNapad DESC, fam DESC, im DESC, ot DESC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToggleSortOrder(" ORDER BY r.id ASC", c.orderTemplate), c.expected);
}

TEST(ToggleSortOrder, SameCurrentClauseGivesSameResult)
{
    const std::string current = " ORDER BY fam ASC, im ASC, ot ASC";
    const std::string once = ToggleSortOrder(current, OrderByName);
    EXPECT_EQ(once, " ORDER BY fam DESC, im DESC, ot DESC");
    EXPECT_EQ(ToggleSortOrder(current, OrderByName), once);
    // Feeding the result back flips it.
    EXPECT_EQ(ToggleSortOrder(once, OrderByName), " ORDER BY fam ASC, im ASC, ot ASC");
}

} // namespace
