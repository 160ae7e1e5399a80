// The initial import: file decoding and line splitting, then modes 1 and 3 of
// Connect and the generic import against the development server.
#include "server_link/data_import.h"

#include <gtest/gtest.h>

#include "records/app_records.h"
#include "records/data_records.h"
#include "records/text_case.h"
#include "server_link/server_options.h"
#include "tests/server_link/link_fixture.h"

namespace {

using linktest::LinkEnv;

// The file bytes of UTF-8 text in Windows-1251, as such files come (Russian letters,
// Ё and ё, ASCII).
std::string Cp1251(std::string_view utf8)
{
    // Each byte below 0x80 is copied as it is, and any other byte is read as the lead of a
    // two-byte UTF-8 pair, so the input may hold only ASCII and Russian letters. For example "Д"
    // is D0 94: cp = (0x10 << 6) | 0x14 = 0x414, which is written as 0xC0 + 4 = 0xC4.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Taking the second byte of the pair here moves i past it, so the loop's own ++i lands on
        // the next character.
        const auto d = static_cast<unsigned char>(utf8[++i]);
        const unsigned cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
        // Ё and ё lie outside the run from А to я that the arithmetic below relies on, so they get
        // their own bytes.
        if (cp == 0x401)
            out.push_back('\xA8');
        else if (cp == 0x451)
            out.push_back('\xB8');
        else
            out.push_back(static_cast<char>(0xC0 + (cp - 0x410)));
    }
    return out;
}

// A byte-order mark picks the encoding, and bytes without one are taken as Windows-1251. The
// UTF-16LE case ends with two 16-bit units that must come out as one four-byte UTF-8 sequence.
TEST(ImportText, Decoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"Windows-1251 without a mark", "\xC0\xE1\xE0\xED\xF1\xEA\xE0\xFF \xA8\xB8\xB9 ok",
         "Абанская Ёё№ ok"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF\xD0\x94;x", "Д;x"},
        {"UTF-16LE with a mark", std::string("\xFF\xFE\x14\x04;\x00\x3D\xD8\x00\xDE", 10),
         "Д;\xF0\x9F\x98\x80"},
        {"UTF-16BE with a mark", std::string("\xFE\xFF\x04\x14\x00;", 6), "Д;"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeImportText(c.bytes), c.text) << c.name;
}

// Each of \r\n, \n and a lone \r ends a line. So "\n\r\n" gives one empty line between a and b, a
// final terminator adds no empty line after it, and "" gives no lines at all.
TEST(ImportText, Lines)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\rc", {"a", "b", "", "c"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitImportLines(c.text), c.lines) << c.text;
}

// Upper-casing also covers letters of other Cyrillic alphabets and Latin-1 letters, and ÷, which
// has no case, stays as it is. Broken or cut UTF-8 bytes pass through unchanged while the ASCII
// around them is still raised.
TEST(ImportText, UpperCase)
{
    struct Case {
        const char* text;
        const char* upper;
    } cases[] = {
        {"абанская рб ёж", "АБАНСКАЯ РБ ЁЖ"},
        {"Mixed 123 ok;", "MIXED 123 OK;"},
        {"ґїєіў", "ҐЇЄІЎ"},
        {"àéü÷ÿ", "ÀÉÜ÷Ÿ"},
        {"bad \xD0 tail", "BAD \xD0 TAIL"},
        {"cut \xE2\x82", "CUT \xE2\x82"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8UpperCase(c.text), c.upper) << c.text;
}

// Reads "Name|FullName|Actual" rows of MO in ID order.
std::vector<std::string> MORows()
{
    // The six selected columns are joined with "|". A failed query returns the single row "(no
    // answer)", so an assertion can tell it apart from an empty table.
    std::vector<std::string> rows;
    auto t = Client->ExecuteList("SELECT Name,FullName,Address,Region,Login,Actual FROM MO ORDER BY ID");
    if (!t)
        return {"(no answer)"};
    // Rows of the result are numbered from 1, while fields are numbered from 0.
    for (int r = 1; r <= t->RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < t->FieldCount(); ++c)
            row += (c ? "|" : "") + std::string(t->Get(r, c));
        rows.push_back(row);
    }
    return rows;
}

// Each test gets a fresh server environment, and the environment is dropped again in TearDown.
// admin is the logon passed to the administrative modes of Connect.
class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<LinkEnv>(std::vector<std::string>{"--no-version-option"});
    }
    void TearDown() override { env.reset(); }
    // These are the three data files that mode 1 reads.
    void WriteAll(const std::string& mo, const std::string& places, const std::string& logins)
    {
        env->WriteDataFile("MO.csv", mo);
        env->WriteDataFile("mestoukusa.csv", places);
        env->WriteDataFile("logins.csv", logins);
    }
    std::unique_ptr<LinkEnv> env;
    const AdminLogon admin{AdminUserName, AdminPassword};
};

TEST_F(Import, ModeOneImportsUsersOrganisationsAndPlaces)
{
    // The rows check that rows with fewer than six values are skipped and extra values are
    // ignored. Actual becomes 1 for "1", "TRUE" and "yes", and 0 for "0" and "abc". The places
    // file mixes \n, \r and \r\n endings, and its first line is dropped as the header.
    WriteAll("\xEF\xBB\xBFName;FullName;Address;Region;Login;Actual\r\n"
             "абанская рб;Абанская районная больница;ул. Ленина, 1;Абанский;ДЗО;1\r\n"
             "ачинская мрб;Ачинская;\"адрес\";Ачинский;x;TRUE\r\n"
             "короткая;строка;из трёх\r\n"
             "б;в;г;д;е;0\r\n"
             "ё;;;;;yes;лишнее\r\n"
             "z;;;;;abc",
             "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5\n\xF0\xF3\xEA\xE0\r\xED\xEE\xE3\xE0\r\n",
             Cp1251("ФИО;Логин;Пароль;Группа;МО;Роль\n"
                    "Петров П.П.;ПЕТРОВ;pw1;2;1;1\n"
                    "Коротко;СТРОКА\n"
                    "Сидоров;СИДОРОВ;pw2;3;0;4\n"));
    // Mode 1 works under the caller's administrator logon. The session is reopened just after this
    // only so the results can be read.
    ASSERT_TRUE(Connect(1, admin));
    EXPECT_FALSE(Client->HasSession()); // the administrator session was closed after the work
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    EXPECT_EQ(MORows(), (std::vector<std::string>{
                            "АБАНСКАЯ РБ|АБАНСКАЯ РАЙОННАЯ БОЛЬНИЦА|УЛ. ЛЕНИНА, 1|АБАНСКИЙ|ДЗО|1",
                            "АЧИНСКАЯ МРБ|АЧИНСКАЯ|\"АДРЕС\"|АЧИНСКИЙ|X|1",
                            "Б|В|Г|Д|Е|0",
                            "Ё|||||1",
                            "Z|||||0",
                        }));
    auto places = Client->ExecuteList("SELECT Name FROM MestoUkusa ORDER BY ID");
    ASSERT_NE(places, nullptr);
    ASSERT_EQ(places->RowCount(), 2);
    EXPECT_EQ(places->Get(1, 0), "РУКА");
    EXPECT_EQ(places->Get(2, 0), "НОГА");

    TSQLUser user;
    // The logins file's Role values 1 and 4 map to urMO and urProvizor, and the two-value line
    // "Коротко;СТРОКА" is skipped.
    ASSERT_TRUE(Client->Retrieve("LogonName = ?", {"ПЕТРОВ"}, user));
    EXPECT_EQ(user.DisplayName, "Петров П.П.");
    EXPECT_EQ(user.PasswordHashHexa, PasswordHashHexa("pw1"));
    EXPECT_EQ(user.GroupRights, 2);
    EXPECT_EQ(user.MO, 1);
    EXPECT_EQ(user.Role, urMO);
    // DateB is not in the file, so the import sets this fixed date and leaves DateE at 0.
    EXPECT_EQ(user.DateB, EncodeDate(2014, 1, 1));
    EXPECT_EQ(user.DateE, 0);
    EXPECT_FALSE(Client->Retrieve("LogonName = ?", {"СТРОКА"}, user));
    ASSERT_TRUE(Client->Retrieve("LogonName = ?", {"СИДОРОВ"}, user));
    EXPECT_EQ(user.Role, urProvizor);
    // the imported password works
    EXPECT_TRUE(Client->SetUser("ПЕТРОВ", "pw1"));
}

TEST_F(Import, KeyIsUsedAsTheFileHoldsIt)
{
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    env->WriteDataFile("MO.csv", Cp1251("h\nабан;полное;;;;1\n"));
    // lines counts the data rows after the header, and skipped counts those that had too few
    // values.
    TImportResult first = ImportCSV(*Client, app_data::TSQLMO(), "MO.csv", "Name", 100, false);
    EXPECT_EQ(first.lines, 1);
    EXPECT_EQ(first.skipped, 0);
    // stored as "АБАН": the lower-case key does not find it, so the row is added again;
    // the short line is skipped and counted
    env->WriteDataFile("MO.csv", "\xEF\xBB\xBFh\nабан;ещё;;;;1\nмало;значений\n");
    TImportResult second = ImportCSV(*Client, app_data::TSQLMO(), "MO.csv", "Name", 100, false);
    EXPECT_EQ(second.lines, 2);
    EXPECT_EQ(second.skipped, 1);
    EXPECT_EQ(MORows(), (std::vector<std::string>{"АБАН|ПОЛНОЕ||||1", "АБАН|ЕЩЁ||||1"}));
}

// Because the key "АБАН" matches the stored value exactly, the row is updated in place. Every new
// value is upper-cased too, and Actual drops to 0.
TEST_F(Import, ExactKeyUpdatesTheRowWithAllFieldsUpperCased)
{
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    env->WriteDataFile("MO.csv", Cp1251("h\nабан;полное;;;;1\n"));
    ImportCSV(*Client, app_data::TSQLMO(), "MO.csv", "Name", 100, false);
    env->WriteDataFile("MO.csv", Cp1251("h\nАБАН;новое;адрес;;;0\n"));
    ImportCSV(*Client, app_data::TSQLMO(), "MO.csv", "Name", 100, false);
    EXPECT_EQ(MORows(), (std::vector<std::string>{"АБАН|НОВОЕ|АДРЕС|||0"}));
}

TEST_F(Import, QuotedValues)
{
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    // Inside quotes a doubled quote stands for one quote, and "" is an empty name. Even the empty
    // name is matched again on the second import, so the table stays at two rows.
    env->WriteDataFile("mestoukusa.csv", Cp1251("h\n\"ШЕЯ \"\"СЗАДИ\"\"\"\n\"\"\n"));
    ImportCSV(*Client, TSQLMestoUkusa(), "mestoukusa.csv", "Name", 100, true);
    ImportCSV(*Client, TSQLMestoUkusa(), "mestoukusa.csv", "Name", 100, true); // found again
    auto t = Client->ExecuteList("SELECT Name FROM MestoUkusa ORDER BY ID");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->RowCount(), 2);
    EXPECT_EQ(t->Get(1, 0), "ШЕЯ \"СЗАДИ\"");
    EXPECT_EQ(t->Get(2, 0), "");
}

TEST_F(Import, HeaderOnlyFilesChangeNothing)
{
    // A file's first line is always treated as the header, even "a;b;c;d;e;f", so these files
    // import nothing.
    WriteAll("Name;FullName;Address;Region;Login;Actual\r\n", "Name", "a;b;c;d;e;f\r\n");
    ASSERT_TRUE(Connect(1, admin));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    EXPECT_TRUE(MORows().empty());
}

TEST_F(Import, ErrorsStopTheImportAndKeepTheSession)
{
    struct Case {
        const char* name;
        const char* logins; // nullptr: the file is missing
    } cases[] = {
        {"missing file", nullptr},
        {"group no integer", "h\nA;ДВА;pw;two;1;1\n"},
        {"role no integer", "h\nA;ДВА;pw;2;1;1.5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old environment is destroyed before the new one is built, so two never exist at
        // once.
        env.reset();
        env = std::make_unique<LinkEnv>();
        env->WriteDataFile("MO.csv", "h\nX;;;;;1\n");
        env->WriteDataFile("mestoukusa.csv", "h\nY\n");
        if (c.logins)
            env->WriteDataFile("logins.csv", Cp1251(std::string(c.logins) + "B;ТРИ;pw;2;1;1\n"));
        EXPECT_ANY_THROW(Connect(1, admin));
        EXPECT_TRUE(Client->HasSession()); // left open
        EXPECT_EQ(Client->SessionUser(), "Admin");
        TSQLUser user;
        EXPECT_FALSE(Client->Retrieve("LogonName = ?", {"ТРИ"}, user)); // nothing was sent
        // MO stays empty, which shows that the logins import runs before the MO import and that
        // the error stopped the sequence.
        EXPECT_TRUE(MORows().empty());                                  // the imports after it did not run
    }
}

TEST_F(Import, ModeThreeWritesTheVersion)
{
    ASSERT_TRUE(Connect(3, admin));
    EXPECT_FALSE(Client->HasSession());
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    TSQLOptions options;
    // Mode 3 stores the option "version" under MO 0 as currency text. GetServerVersion then reads
    // the same 1.8 back.
    ASSERT_TRUE(Client->Retrieve("Name = ?", {"version"}, options));
    EXPECT_EQ(options.MO, 0);
    EXPECT_EQ(options.Value, OptionValueToText(TCurrency::FromDouble(1.8)));
    EXPECT_FLOAT_EQ(GetServerVersion(), 1.8f);
}

// The administrative modes log in only with the logon their caller gives; without
// an accepted one the work is skipped and no session stays open.
TEST_F(Import, AdministrativeModesNeedTheCallersAdministrator)
{
    // The files are written once for all cases. Each case must leave MO empty and the version
    // option unwritten, including mode 2 with the right logon.
    WriteAll("h\nX;;;;;1\n", "h\nY\n", "h\nA;ДВА;pw;2;1;1\n");
    const struct {
        const char* name;
        unsigned mode;
        AdminLogon logon;
    } cases[] = {
        {"mode 1 without a logon", 1, {}},
        {"mode 1 with a refused password", 1, {AdminUserName, "wrong"}},
        {"mode 3 without a logon", 3, {}},
        {"mode 3 with a refused password", 3, {AdminUserName, "wrong"}},
        {"mode 2 with the right logon", 2, admin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Connect(c.mode, c.logon)); // the time stamp answered
        EXPECT_FALSE(Client->HasSession());
        ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
        EXPECT_TRUE(MORows().empty());
        TSQLOptions options;
        EXPECT_FALSE(Client->Retrieve("Name = ?", {"version"}, options));
    }
}

} // namespace
