// Answers of repeated reads are kept: every way of changing the data must make
// the next read give the new data, and reads that are not repeatable are never
// given again.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "devserver/store.h"

namespace {

using devserver::FindTable;
using devserver::Store;

constexpr const char* NamesSql = "SELECT ID,Name FROM MO ORDER BY ID";

std::string Names(Store& store, bool expanded = true)
{
    const devserver::StoreAnswer a = store.Select(NamesSql, expanded, false);
    EXPECT_EQ(a.status, 200);
    return std::string(a.Text());
}

struct WriteCase {
    const char* name;
    std::function<void(Store&)> write;
    const char* after; // expanded answer of NamesSql after the write
};

TEST(DevserverKeptAnswers, EveryWriteShowsInTheNextRead)
{
    const WriteCase cases[] = {
        {"POST root", [](Store& s) { EXPECT_EQ(s.Execute("UPDATE MO SET Name='B'", true).status, 200); },
         "[{\"ID\":1,\"Name\":\"B\"}]\n"},
        {"add", [](Store& s) { EXPECT_EQ(s.AddRecord(*FindTable("MO"), R"({"Name":"C"})").status, 201); },
         "[{\"ID\":1,\"Name\":\"A\"},{\"ID\":2,\"Name\":\"C\"}]\n"},
        {"update",
         [](Store& s) { EXPECT_EQ(s.UpdateRecord(*FindTable("MO"), 1, R"({"Name":"D"})").status, 200); },
         "[{\"ID\":1,\"Name\":\"D\"}]\n"},
        {"delete", [](Store& s) { EXPECT_EQ(s.DeleteRecord(*FindTable("MO"), 1).status, 200); },
         "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\"],\"rowCount\":0}\n"},
        {"delete where", [](Store& s) { EXPECT_EQ(s.DeleteWhere(*FindTable("MO"), "Name='A'").status, 200); },
         "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\"],\"rowCount\":0}\n"},
        {"batch",
         [](Store& s) { EXPECT_EQ(s.Batch(nullptr, R"(["PUT@MO",{"ID":1,"Name":"E"}])").status, 200); },
         "[{\"ID\":1,\"Name\":\"E\"}]\n"},
        {"run", [](Store& s) { s.Run("UPDATE MO SET Name=?", {std::string("F")}); },
         "[{\"ID\":1,\"Name\":\"F\"}]\n"},
        {"script", [](Store& s) { s.ExecScript("UPDATE MO SET Name='G'"); }, "[{\"ID\":1,\"Name\":\"G\"}]\n"},
        {"insert", [](Store& s) { s.Insert(*FindTable("MO"), {std::string("H")}); },
         "[{\"ID\":1,\"Name\":\"A\"},{\"ID\":2,\"Name\":\"H\"}]\n"},
        // A changing statement sent as a query by a user with the SQL right.
        {"GET root", [](Store& s) { EXPECT_EQ(s.Select("UPDATE MO SET Name='I'", true, true).status, 200); },
         "[{\"ID\":1,\"Name\":\"I\"}]\n"},
        {"raw connection",
         [](Store& s) { sqlite3_exec(s.Handle(), "UPDATE MO SET Name='J'", nullptr, nullptr, nullptr); },
         "[{\"ID\":1,\"Name\":\"J\"}]\n"},
        // Changes undone: the read inside the transaction sees the change, the
        // read after the rollback does not.
        {"rollback",
         [](Store& s) {
             s.Execute("BEGIN", true);
             s.Execute("UPDATE MO SET Name='K'", true);
             EXPECT_EQ(Names(s), "[{\"ID\":1,\"Name\":\"K\"}]\n");
             s.Execute("ROLLBACK", true);
         },
         "[{\"ID\":1,\"Name\":\"A\"}]\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store store(":memory:");
        store.Insert(*FindTable("MO"), {std::string("A")});
        ASSERT_EQ(Names(store), "[{\"ID\":1,\"Name\":\"A\"}]\n");
        ASSERT_EQ(Names(store), "[{\"ID\":1,\"Name\":\"A\"}]\n");
        c.write(store);
        EXPECT_EQ(Names(store), c.after);
    }
}

// Another connection that commits to the same database file.
TEST(DevserverKeptAnswers, CommitsOfOtherConnectionsShow)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("trimelon-kept-" + std::to_string(getpid()) + ".db"))
                                 .string();
    {
        Store store(file);
        store.Insert(*FindTable("MO"), {std::string("A")});
        ASSERT_EQ(Names(store), "[{\"ID\":1,\"Name\":\"A\"}]\n");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "UPDATE MO SET Name='B'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        EXPECT_EQ(Names(store), "[{\"ID\":1,\"Name\":\"B\"}]\n");
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file + suffix);
}

// Settings of the connection change what a query answers too.
TEST(DevserverKeptAnswers, SettingsShowInTheNextRead)
{
    const struct {
        const char* setting;
        bool sqlRight;
        bool viaQuery;
    } cases[] = {
        {"PRAGMA case_sensitive_like=1", true, true},
        {"PRAGMA case_sensitive_like=1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.viaQuery ? " as a query" : " as a statement"));
        Store store(":memory:");
        store.Insert(*FindTable("MO"), {std::string("Abc")});
        const char* sql = "SELECT count(*) AS n FROM MO WHERE Name LIKE 'abc'";
        ASSERT_EQ(store.Select(sql, true, false).Text(), "[{\"n\":1}]\n");
        if (c.viaQuery)
            EXPECT_EQ(store.Select(c.setting, true, c.sqlRight).status, 200);
        else
            EXPECT_EQ(store.Execute(c.setting, c.sqlRight).status, 200);
        EXPECT_EQ(store.Select(sql, true, false).Text(), "[{\"n\":0}]\n");
    }
}

TEST(DevserverKeptAnswers, LayoutsAndUnrepeatableReadsAreApart)
{
    Store store(":memory:");
    store.Insert(*FindTable("MO"), {std::string("A")});
    // Each layout is kept on its own.
    EXPECT_EQ(Names(store, true), "[{\"ID\":1,\"Name\":\"A\"}]\n");
    EXPECT_EQ(Names(store, false),
              "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\",1,\"A\"],\"rowCount\":1}\n");
    EXPECT_EQ(Names(store, true), "[{\"ID\":1,\"Name\":\"A\"}]\n");
    // Random numbers are drawn anew on every read (two equal 64-bit draws in a
    // row do not happen).
    for (const char* sql : {"SELECT random() AS r", "select hex(RANDOMBLOB (8)) as r",
                            "WITH t AS (SELECT random() AS r) SELECT r FROM t"}) {
        SCOPED_TRACE(sql);
        const std::string first(store.Select(sql, true, false).Text());
        EXPECT_NE(store.Select(sql, true, false).Text(), first);
    }
}

} // namespace
