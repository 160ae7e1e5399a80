// Settings on the server and value lists, against the development server.
#include "server_link/server_options.h"

#include <gtest/gtest.h>

#include "records/data_records.h"
#include "tests/server_link/link_fixture.h"

namespace {

using linktest::LinkEnv;

// The rows of Options, "MO|Name|Value" each, in ID order.
std::vector<std::string> OptionRows()
{
    // Row indexes run from 1 through RowCount inclusive. Each row is joined as MO, Name and Value
    // with '|', so the tests compare whole rows as plain strings.
    std::vector<std::string> rows;
    auto t = Client->ExecuteList("SELECT MO,Name,Value FROM Options ORDER BY ID");
    // A failed query yields an empty list, so a comparison with the expected rows fails instead of
    // dereferencing null.
    if (!t)
        return rows;
    for (int r = 1; r <= t->RowCount(); ++r)
        rows.push_back(std::string(t->Get(r, 0)) + "|" + std::string(t->Get(r, 1)) + "|" +
                       std::string(t->Get(r, 2)));
    return rows;
}

class ServerOptions : public ::testing::Test {
protected:
    // By default the environment starts with no version row. An ASSERT failing here returns only
    // from Open, not from the calling test.
    void Open(std::vector<std::string> args = {"--no-version-option"})
    {
        env = std::make_unique<LinkEnv>(std::move(args));
        ASSERT_TRUE(Connect(0));
        ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    }
    // The decimal separator and CurrentMO are process-wide, so they are restored before the next
    // test. The environment is destroyed last, after the settings that refer to it have been
    // reset.
    void TearDown() override
    {
        SetDecimalSeparator('.');
        CurrentMO = 0;
        env.reset();
    }
    std::unique_ptr<LinkEnv> env;
};

// The first read of a missing option inserts a row for organisation 5 holding the default and
// returns the default in its own type (int64 0). The second read finds that row and returns its
// text "0" instead, and no second row is added.
TEST_F(ServerOptions, MissingOrganisationSettingIsAddedThenReadAsText)
{
    Open();
    const TOptionValue first = GetOption("CurrentYear", std::int64_t{0}, 5);
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(first));
    EXPECT_EQ(std::get<std::int64_t>(first), 0);
    EXPECT_EQ(OptionRows(), (std::vector<std::string>{"5|CurrentYear|0"}));
    const TOptionValue second = GetOption("CurrentYear", std::int64_t{0}, 5);
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    EXPECT_EQ(std::get<std::string>(second), "0");
    EXPECT_EQ(OptionRows().size(), 1u);
}

// SetOption with organisation 7 writes a row "7|CurrentYear|3". With CurrentMO 0 the lookup
// accepts that row, so the value comes back as text "3" rather than as the int64 default.
TEST_F(ServerOptions, OrganisationZeroMatchesAnyOrganisationsRow)
{
    Open();
    SetOption("CurrentYear", std::int64_t{3}, 7);
    CurrentMO = 0;
    EXPECT_EQ(std::get<std::string>(GetMOOption("CurrentYear", std::int64_t{0})), "3");
    CurrentMO = 8; // another organisation has none: its own row is added
    // The default 1 is returned in its own type because organisation 8 had no row and one was just
    // created; SetMOOption then rewrites that row to 4.
    EXPECT_EQ(std::get<std::int64_t>(GetMOOption("CurrentYear", std::int64_t{1})), 1);
    SetMOOption("CurrentYear", std::int64_t{4});
    EXPECT_EQ(OptionRows(), (std::vector<std::string>{"7|CurrentYear|3", "8|CurrentYear|4"}));
    // MO 0 finds the first organisation's row and rewrites it as global
    SetOption("CurrentYear", std::string("6"), 0);
    EXPECT_EQ(OptionRows(), (std::vector<std::string>{"0|CurrentYear|6", "8|CurrentYear|4"}));
}

// Each case gives the expected text for one value under one decimal separator. Currency 2 with ','
// loses its fractional part ("2"), 1/3 keeps 15 significant digits, and booleans become "True" and
// "False".
TEST_F(ServerOptions, ValuesAsText)
{
    struct Case {
        TOptionValue value;
        char separator;
        const char* text;
    } cases[] = {
        {std::int64_t{-12}, '.', "-12"},
        {TCurrency::FromDouble(1.8), '.', "1.8"},
        {TCurrency::FromDouble(1.8), ',', "1,8"},
        {TCurrency::FromDouble(2), ',', "2"},
        {TCurrency::FromDouble(-0.25), '.', "-0.25"},
        {0.1, ',', "0,1"},
        {1.0 / 3.0, '.', "0.333333333333333"},
        {true, '.', "True"},
        {false, ',', "False"},
        {std::string("Д 'x'"), ',', "Д 'x'"},
    };
    Open();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetDecimalSeparator(c.separator);
        EXPECT_EQ(OptionValueToText(c.value), c.text);
        // stored and read back unchanged
        const std::string name = "opt" + std::to_string(n++);
        SetOption(name, c.value, 0);
        // A string default makes GetOption return the stored text unconverted, so the comparison
        // checks exactly what SetOption wrote.
        EXPECT_EQ(std::get<std::string>(GetOption(name, std::string("default"), 0)), c.text);
    }
}

// A bool default makes GetOption convert the stored text. "True" and "false" both parse, so letter
// case does not matter. "0" is false, and other integers such as 2 and -1 are true. Text that is
// neither, like "perhaps", throws std::invalid_argument.
TEST_F(ServerOptions, BooleanDefaultReadsTheTextAsBoolean)
{
    Open();
    struct Case {
        const char* stored;
        bool value;
    } cases[] = {{"True", true}, {"false", false}, {"0", false}, {"2", true}, {"-1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetOption("flag", std::string(c.stored), 0);
        const TOptionValue v = GetOption("flag", false, 0);
        ASSERT_TRUE(std::holds_alternative<bool>(v));
        EXPECT_EQ(std::get<bool>(v), c.value);
    }
    SetOption("flag", std::string("perhaps"), 0);
    EXPECT_THROW(GetOption("flag", false, 0), std::invalid_argument);
}

// Each case starts a new environment, optionally with a version row. With no row the version is
// 1.8. Otherwise the text is parsed with the current separator, so "1,8" needs ',', and
// surrounding spaces are accepted.
TEST_F(ServerOptions, ServerVersion)
{
    struct Case {
        const char* option; // nullptr: no row
        char separator;
        float version;
    } cases[] = {
        {nullptr, '.', 1.8f}, {"1.8", '.', 1.8f}, {"2", '.', 2.0f},
        {"1.95", '.', 1.95f}, {"1,8", ',', 1.8f}, {"  2.5 ", '.', 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "(none)");
        // The old environment is destroyed before Open builds a new one. Without this, the
        // make_unique assignment in Open would create the new environment while the old one still
        // existed.
        env.reset();
        if (c.option)
            Open({"--version-option", c.option});
        else
            Open();
        SetDecimalSeparator(c.separator);
        EXPECT_FLOAT_EQ(GetServerVersion(), c.version);
    }
}

// The missing version row is written as text using the separator in force, giving "1,8". Once the
// row exists, SetServerVersion leaves it unchanged.
TEST_F(ServerOptions, MissingVersionIsAddedInTheClientsFormat)
{
    Open();
    SetDecimalSeparator(',');
    EXPECT_FLOAT_EQ(GetServerVersion(), 1.8f);
    EXPECT_EQ(OptionRows(), (std::vector<std::string>{"0|version|1,8"}));
    EXPECT_FLOAT_EQ(GetServerVersion(), 1.8f); // the next start reads it back
    SetServerVersion();
    EXPECT_EQ(OptionRows(), (std::vector<std::string>{"0|version|1,8"}));
}

// Each of these texts throws std::invalid_argument: empty text, text with two separators, and text
// with a foreign separator.
TEST_F(ServerOptions, VersionThatIsNoNumberRaises)
{
    for (const char* text : {"abc", "", "1.8.1", "1;8"}) {
        SCOPED_TRACE(text);
        env.reset();
        Open({"--version-option", text});
        EXPECT_THROW(GetServerVersion(), std::invalid_argument);
    }
}

TEST_F(ServerOptions, RefusingServerGivesDefaults)
{
    Open();
    Client->SessionClose(); // every request is refused now
    EXPECT_FLOAT_EQ(GetServerVersion(), 1.8f);
    EXPECT_EQ(std::get<std::int64_t>(GetOption("CurrentYear", std::int64_t{2}, 5)), 2);
    SetOption("x", std::int64_t{1}, 0); // nothing noticed
    // The list is preloaded with "stale" to show that FillFieldValues empties it even when the
    // server refuses.
    std::vector<std::string> list{"stale"};
    FillFieldValues(std::make_unique<TSQLRecs>(), list, "Fam", "", true);
    EXPECT_TRUE(list.empty());
}

TEST_F(ServerOptions, FieldValueLists)
{
    // The four seeded rows test a leading space, an empty name, and a doubled SQL quote that is
    // read back as a single apostrophe.
    const std::string fixture = linktest::WriteSqlFile(
        "INSERT INTO Recs (Fam, MO) VALUES (' Иванов', 1);\n"
        "INSERT INTO Recs (Fam, MO) VALUES ('Иванов', 1);\n"
        "INSERT INTO Recs (Fam, MO) VALUES ('', 2);\n"
        "INSERT INTO Recs (Fam, MO) VALUES ('Пётр''ов', 2);\n");
    Open({"--seed-sql", fixture});
    // An empty Fam never appears in any list. With distinct, the two spellings of Иванов give a
    // single entry. MO values come back as text. A condition that matches nothing, or an unknown
    // column, gives an empty list.
    struct Case {
        const char* field;
        const char* condition;
        bool distinct;
        std::vector<std::string> values;
    } cases[] = {
        {"Fam", "", true, {"Иванов", "Пётр'ов"}},
        {"Fam", "", false, {" Иванов", "Иванов", "Пётр'ов"}},
        {"Fam", "MO = 1", true, {"Иванов"}},
        {"MO", "", true, {"1", "2"}},
        {"Fam", "MO = 9", true, {}},
        {"NoSuchColumn", "", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.condition);
        std::vector<std::string> list{"stale"};
        FillFieldValues(std::make_unique<TSQLRecs>(), list, c.field, c.condition, c.distinct);
        EXPECT_EQ(list, c.values);
    }
    // The temporary SQL file is deleted once the environment has used it.
    std::remove(fixture.c_str());
}

} // namespace
