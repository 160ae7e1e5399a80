// Queries, record operations and batches of the development server, as the
// framework's client sends them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "records/data_records.h"
#include "tests/devserver/wire_client.h"
#include "tests/support/dev_server.h"

using trimelon::testing::DevServer;

namespace {

// Every 400 answer in these tests must carry exactly this body, compared byte for byte with its
// CRLFs.
const std::string BadRequest = wire::ErrorBody(400, "Bad Request");

// Each test gets a new server and an administrator session on it. The server is made first because
// the client connects to its port in its constructor. Members are destroyed in reverse order, so
// the client's socket closes before the server goes away.
class DevserverOrm : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<DevServer>();
        admin = std::make_unique<wire::Client>(server->port());
        ASSERT_EQ(admin->Login("Admin", "kvartel").status, 200);
    }

    // Adds a case with the given summary flags; returns its ID.
    std::int64_t AddCase(const std::string& fields)
    {
        // Callers pass only the key-value pairs and the braces are added here; a status other than
        // 201 is reported together with the answer body.
        const wire::Answer a = admin->Call("POST", "root/Recs", "{" + fields + "}");
        EXPECT_EQ(a.status, 201) << a.body;
        const std::string location = a.Header("Location");
        // The ID is read from the Location header: "Recs/17" gives 17, while a missing header or
        // another prefix gives 0, an ID the server answers with 400.
        return location.rfind("Recs/", 0) == 0 ? std::stoll(location.substr(5)) : 0;
    }

    std::unique_ptr<DevServer> server;
    std::unique_ptr<wire::Client> admin;
};

TEST_F(DevserverOrm, RecordCrudWithLocation)
{
    const std::string body =
        R"({"Name":"Абанская РБ","FullName":"КГБУЗ","Address":"п. Абан","Region":"Абанский район","Login":"MO01","Actual":true})";
    // The first record of the empty table gets ID 1, and the answer is 201 with an empty body and
    // Location as its first header.
    const wire::Answer added = admin->Call("POST", "root/MO", body);
    EXPECT_EQ(added.status, 201);
    EXPECT_EQ(added.Header("Location"), "MO/1");
    EXPECT_EQ(added.body, "");
    EXPECT_EQ(added.headers.front().first, "Location");

    const wire::Answer read = admin->Call("GET", "root/MO/1");
    EXPECT_EQ(read.status, 200);
    // The read-back starts with ID, and the boolean Actual comes back as the number 1.
    EXPECT_EQ(
        read.body,
        R"({"ID":1,"Name":"Абанская РБ","FullName":"КГБУЗ","Address":"п. Абан","Region":"Абанский район","Login":"MO01","Actual":1})");

    // The table name in the URL matches in any letter case, and the query below shows both fields
    // changed, with false stored as 0.
    EXPECT_EQ(admin->Call("PUT", "root/mo/1", R"({"Name":"Ачинская МРБ","Actual":false})").status, 200);
    EXPECT_EQ(admin->Query("SELECT Name,Actual FROM MO WHERE ID=1").body,
              "[{\"Name\":\"Ачинская МРБ\",\"Actual\":0}]\n");
    // A PUT to an ID that doesn't exist still answers 200 but adds nothing, so the table keeps one
    // row.
    EXPECT_EQ(admin->Call("PUT", "root/MO/99", R"({"Name":"x"})").status, 200);
    EXPECT_EQ(admin->Query("SELECT count(*) FROM MO").body, "[{\"count(*)\":1}]\n");

    // A forced ID, under either name.
    EXPECT_EQ(admin->Call("POST", "root/MO", R"({"RowID":10,"Name":"Десятая"})").Header("Location"), "MO/10");
    // The same holds for a key named "ID". IDs need not be consecutive: 10 and 12 leave 11 unused.
    EXPECT_EQ(admin->Call("POST", "root/MO", R"({"ID":12,"Name":"Двенадцатая"})").Header("Location"),
              "MO/12");

    // Deleting answers 200 whether or not the record exists, as the second DELETE of ID 1 below
    // shows.
    EXPECT_EQ(admin->Call("DELETE", "root/MO/1").status, 200);
    const wire::Answer gone = admin->Call("GET", "root/MO/1");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, wire::ErrorBody(404, "Not Found"));
    EXPECT_EQ(admin->Call("DELETE", "root/MO/1").status, 200);
}

TEST_F(DevserverOrm, RequestErrors)
{
    // `what` labels each case, so a failed expectation says which request broke.
    struct Case {
        const char* what;
        const char* method;
        const char* url;
        std::string body;
        int status;
    } cases[] = {
        {"unknown table", "GET", "root/Nothing/1", "", 400},
        {"ID not a number", "GET", "root/MO/abc", "", 400},
        {"ID zero", "GET", "root/MO/0", "", 400},
        {"malformed JSON on add", "POST", "root/MO", "{\"Name\":", 400},
        {"field the table lacks", "POST", "root/MO", "{\"Nope\":1}", 400},
        {"malformed JSON on update", "PUT", "root/MO/1", "[1,2]", 400},
        {"SQL error", "GET", "root", "SELECT FROM WHERE", 400},
        {"unknown column", "GET", "root", "SELECT Nope FROM MO", 400},
        {"empty SQL", "GET", "root", "", 400},
        {"failing statement", "POST", "root", "INSERT INTO Nowhere VALUES (1)", 403},
        {"JSON instead of SQL", "POST", "root", "{\"a\":1}", 403},
        {"unknown service", "GET", "root/MO/1/other", "", 400},
    };
    // Bad SQL sent by GET answers 400, while a failing statement or a non-SQL body sent by POST
    // answers 403. Only the 400 bodies are checked.
    for (const auto& c : cases) {
        const wire::Answer a = admin->Call(c.method, c.url, c.body);
        EXPECT_EQ(a.status, c.status) << c.what;
        if (c.status == 400) {
            EXPECT_EQ(a.body, BadRequest) << c.what;
        }
    }
}

TEST_F(DevserverOrm, ResultLayouts)
{
    // These rows put a quote and a newline into text, and a real, a zero and a null into numbers,
    // to see how each is written back. Their own answers are not checked.
    admin->Call("POST", "root/Options", R"({"MO":0,"Name":"a\"b","Value":"line\nnext"})");
    admin->Call("POST", "root/Obrab",
                R"({"MO":3,"ObrabAkarPlan":1.5,"ObrabAkarObrab":0,"ObrabAkarKem":null})");
    // An empty result comes back as fieldCount, the column names and rowCount 0, and a non-empty
    // one as an array of objects followed by a newline. The version row (ID 1, MO 0, value 1.8)
    // exists on every new server. Bytes 01 02 03 come back as the blob prefix followed by AQID,
    // their Base64 text, and an empty blob comes back as null.
    struct Case {
        const char* sql;
        const char* body;
    } cases[] = {
        {"SELECT ID,Name FROM MO", "{\"fieldCount\":2,\"values\":[\"ID\",\"Name\"],\"rowCount\":0}\n"},
        {"SELECT Name,Value FROM Options WHERE MO=0 AND Name<>'version'",
         "[{\"Name\":\"a\\\"b\",\"Value\":\"line\\nnext\"}]\n"},
        {"SELECT ObrabAkarPlan, ObrabAkarObrab, ObrabAkarKem, count(*) FROM Obrab",
         "[{\"ObrabAkarPlan\":1.5,\"ObrabAkarObrab\":0,\"ObrabAkarKem\":null,\"count(*)\":1}]\n"},
        {"SELECT ID,MO,Name,Value FROM Options WHERE Name=:('version'): LIMIT 1",
         "[{\"ID\":1,\"MO\":0,\"Name\":\"version\",\"Value\":\"1.8\"}]\n"},
        {"SELECT x'010203' AS b, x'' AS e", "[{\"b\":\"\xEF\xBF\xB0"
                                            "AQID\",\"e\":null}]\n"},
    };
    for (const auto& c : cases) {
        const wire::Answer a = admin->Query(c.sql);
        EXPECT_EQ(a.status, 200) << c.sql;
        EXPECT_EQ(a.body, c.body) << c.sql;
    }
}

TEST(DevserverLayouts, NotExpandedOptionAndVersionOption)
{
    // Each case starts its own server, so no option carries over. With --not-expanded even a
    // one-row result uses the column layout, its values listing the names and then the row: Name,
    // Value, version, 1.8. --version-option stores its argument as text, numeric or not.
    // --no-version-option leaves no version row, hence the empty layout.
    struct Case {
        std::vector<std::string> args;
        const char* sql;
        const char* body;
    } cases[] = {
        {{"--not-expanded"},
         "SELECT Name, Value FROM Options",
         "{\"fieldCount\":2,\"values\":[\"Name\",\"Value\",\"version\",\"1.8\"],\"rowCount\":1}\n"},
        {{"--version-option", "2"},
         "SELECT Value FROM Options WHERE Name='version'",
         "[{\"Value\":\"2\"}]\n"},
        {{"--version-option", "1.95"},
         "SELECT Value FROM Options WHERE Name='version'",
         "[{\"Value\":\"1.95\"}]\n"},
        {{"--version-option", "abc"},
         "SELECT Value FROM Options WHERE Name='version'",
         "[{\"Value\":\"abc\"}]\n"},
        {{"--no-version-option"},
         "SELECT Value FROM Options WHERE Name='version'",
         "{\"fieldCount\":1,\"values\":[\"Value\"],\"rowCount\":0}\n"},
    };
    for (const auto& c : cases) {
        DevServer server(c.args);
        wire::Client client(server.port());
        ASSERT_EQ(client.Login("Admin", "kvartel").status, 200);
        EXPECT_EQ(client.Query(c.sql).body, c.body) << c.args.front();
    }
}

TEST_F(DevserverOrm, InlineParametersAreBoundNotPasted)
{
    // Both surnames hold quotes, and the second would end the statement and start another if it
    // were pasted into the SQL text.
    admin->Call("POST", "root/Recs", R"({"Fam":"O'Brien","Im":"say \"hi\"","MO":7})");
    admin->Call("POST", "root/Recs", R"({"Fam":"Robert'); DROP TABLE Recs; --","MO":8})");
    // A doubled quote inside a marker stands for one quote, in single- and double-quoted values
    // alike. Numbers bind as numbers: only MO 8 lies between 7 and 8.5, so the count is 1. LIKE
    // 'O%' matches O'Brien alone.
    struct Case {
        const char* sql;
        const char* body;
    } cases[] = {
        {"SELECT MO FROM Recs WHERE Fam=:('O''Brien'):", "[{\"MO\":7}]\n"},
        {"SELECT MO FROM Recs WHERE Im=:(\"say \"\"hi\"\"\"):", "[{\"MO\":7}]\n"},
        {"SELECT MO FROM Recs WHERE Fam=:('Robert''); DROP TABLE Recs; --'):", "[{\"MO\":8}]\n"},
        {"SELECT count(*) FROM Recs WHERE MO>:(7): AND MO<:(8.5):", "[{\"count(*)\":1}]\n"},
        {"SELECT count(*) FROM Recs WHERE Fam LIKE :('O%'): ", "[{\"count(*)\":1}]\n"},
    };
    for (const auto& c : cases) {
        const wire::Answer a = admin->Query(c.sql);
        EXPECT_EQ(a.status, 200) << c.sql;
        EXPECT_EQ(a.body, c.body) << c.sql;
    }
    // A malformed marker leaves the statement verbatim: a syntax error.
    EXPECT_EQ(admin->Query("SELECT MO FROM Recs WHERE Fam=:('O'Brien'):").status, 400);
    // Two rows remain after every statement above, so the bound surname holding DROP TABLE ran
    // only as text.
    EXPECT_EQ(admin->Query("SELECT count(*) FROM Recs").body, "[{\"count(*)\":2}]\n");
}

TEST_F(DevserverOrm, DoubleQuotedLiteralsAndTextCollation)
{
    AddCase(R"("Fam":"Иванов","Sex":"Ж","OblUkusa":"Шея")");
    AddCase(R"("Fam":"ivanov","Sex":"М","OblUkusa":"Голова")");
    // "Ж" in double quotes is read as a text value, not as a column name. Both records count in
    // the second case because, with no flags given, Zabol and Lab are "Н"; the alias r also works.
    // 'IVANOV' finds ivanov, while 'иванов' finds neither record, so that count is 0.
    struct Case {
        const char* sql;
        const char* body;
    } cases[] = {
        {"SELECT Fam FROM Recs WHERE Sex = \"Ж\"", "[{\"Fam\":\"Иванов\"}]\n"},
        {"SELECT count(*) FROM Recs r WHERE r.Zabol = \"Н\" AND r.Lab=\"Н\"", "[{\"count(*)\":2}]\n"},
        // Latin letters fold, Cyrillic ones do not.
        {"SELECT Sex FROM Recs WHERE Fam = 'IVANOV'", "[{\"Sex\":\"М\"}]\n"},
        {"SELECT count(*) FROM Recs WHERE Fam = 'иванов'", "[{\"count(*)\":0}]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(admin->Query(c.sql).body, c.body) << c.sql;
}

TEST_F(DevserverOrm, DateTimeColumnsCompareAsDates)
{
    // C's empty DateNapad sorts below every date, so sorting by DateNapad DESC below gives B (June
    // 6), A (June 4) and then C.
    AddCase(R"("Fam":"A","DateObr":"2022-06-05","DateNapad":"2022-06-04T18:30:00")");
    AddCase(R"("Fam":"B","DateObr":"2022-06-06","DateNapad":"2022-06-06T00:00:00")");
    AddCase(R"("Fam":"C","DateObr":"2022-05-31","DateNapad":"")");
    // A date equals its own midnight, with or without fractional seconds and Z, so both the day
    // range and the equality find A. The BETWEEN markers bind through the date prefix: June 5 and
    // June 6 lie inside, May 31 does not. A's June 4 18:30 falls before June 5, and <> '' keeps
    // C's empty date out.
    struct Case {
        const char* where;
        const char* names;
    } cases[] = {
        {"DateObr >= '2022-06-05T00:00:00' AND DateObr <= '2022-06-05T23:59:59'", "A"},
        {"DateObr = '2022-06-05T00:00:00.000Z'", "A"},
        {"DateObr BETWEEN :('\xEF\xBF\xB1"
         "2022-06-01'): AND :('\xEF\xBF\xB1"
         "2022-06-30T23:59:59'):",
         "AB"},
        {"DateNapad >= '2022-06-06'", "B"},
        {"DateNapad < '2022-06-05' AND DateNapad <> ''", "A"},
        {"DateNapad = ''", "C"},
    };
    for (const auto& c : cases) {
        // The filter runs in a subquery sorted by Fam, so group_concat lists the matching names in
        // order, for example AB.
        const std::string sql = std::string(
                                    "SELECT group_concat(Fam,'') AS n FROM (SELECT Fam FROM Recs WHERE ") +
                                c.where + " ORDER BY Fam)";
        const wire::Answer a = admin->Query(sql);
        EXPECT_EQ(a.body, std::string("[{\"n\":\"") + c.names + "\"}]\n") << c.where;
    }
    // Sorting follows the dates, not the texts.
    EXPECT_EQ(
        admin->Query("SELECT group_concat(Fam,'') AS n FROM (SELECT Fam FROM Recs ORDER BY DateNapad DESC)")
            .body,
        "[{\"n\":\"BAC\"}]\n");
}

TEST_F(DevserverOrm, SummaryColumnsFollowTheFlags)
{
    // In these cases Zabol turns "Д" with ZabolGA or ZabolKB, ZabolKlesh with ZabolKVEKlesh or
    // ZabolMEKlesh, and Lab with LabPCRHuman or LabIFAKlesh. Explicit "Н" flags leave all three
    // "Н", and the lower-case "д" of the last case does not count.
    struct Case {
        const char* fields;
        const char* zabol;
        const char* zabolKlesh;
        const char* lab;
    } cases[] = {
        {R"("ZabolKVE":"Н","ZabolKB":"Н","ZabolME":"Н","ZabolGA":"Н")", "Н", "Н", "Н"},
        {R"("ZabolGA":"Д")", "Д", "Н", "Н"},
        {R"("ZabolKVEKlesh":"Д","LabPCRHuman":"Д")", "Н", "Д", "Д"},
        {R"("ZabolMEKlesh":"Д","ZabolKB":"Д","LabIFAKlesh":"Д")", "Д", "Д", "Д"},
        {R"("LabIFAHuman":"д")", "Н", "Н", "Н"},
    };
    // The IDs are kept in case order, so each record is checked against its own row.
    std::vector<std::int64_t> ids;
    for (const auto& c : cases)
        ids.push_back(AddCase(c.fields));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string expected = std::string("[{\"Zabol\":\"") + cases[i].zabol + "\",\"ZabolKlesh\":\"" +
                                     cases[i].zabolKlesh + "\",\"Lab\":\"" + cases[i].lab + "\"}]\n";
        EXPECT_EQ(
            admin->Query("SELECT Zabol, ZabolKlesh, Lab FROM Recs r WHERE r.ID=" + std::to_string(ids[i]))
                .body,
            expected)
            << cases[i].fields;
    }
    // Updates move them, through a record PUT and through SQL.
    admin->Call("PUT", "root/Recs/" + std::to_string(ids[1]), R"({"ZabolGA":"Н"})");
    // Record 0 gets LabIFAHuman "Д" through SQL, so its Lab turns "Д". Record 1 lost its only
    // Zabol flag through the PUT above, so its Zabol falls back to "Н".
    admin->Call("POST", "root", "UPDATE Recs SET LabIFAHuman='Д' WHERE ID=" + std::to_string(ids[0]));
    EXPECT_EQ(admin
                  ->Query("SELECT ID, Zabol, Lab FROM Recs WHERE ID IN (" + std::to_string(ids[0]) + "," +
                          std::to_string(ids[1]) + ") ORDER BY ID")
                  .body,
              "[{\"ID\":" + std::to_string(ids[0]) + ",\"Zabol\":\"Н\",\"Lab\":\"Д\"},{\"ID\":" +
                  std::to_string(ids[1]) + ",\"Zabol\":\"Н\",\"Lab\":\"Н\"}]\n");

    // The record itself carries its own fields only, in wire order.
    const wire::Answer record = admin->Call("GET", "root/Recs/" + std::to_string(ids[2]));
    // The expected keys are ID followed by the record class's field names in index order, so any
    // column not declared there must be absent.
    TSQLRecs prototype;
    std::string keys = "ID";
    for (std::size_t i = 0; i < prototype.FieldCount(); ++i)
        keys += "," + std::string(prototype.Field(i).name);
    std::string found;
    // ordered_json keeps the keys in the order of the answer; plain json would sort them and lose
    // the order under test.
    const auto object = nlohmann::ordered_json::parse(record.body);
    for (auto it = object.begin(); it != object.end(); ++it)
        found += (found.empty() ? "" : ",") + it.key();
    EXPECT_EQ(found, keys);
}

TEST_F(DevserverOrm, CaseListSourceAnswersTheListColumns)
{
    // Created is chosen for the filter below. 6+6+5+5+4 is 26, 136010189685 >> 26 is 2026, and &
    // 4095 keeps 2026, so the record matches.
    AddCase(R"("Fam":"Петров","Created":136010189685,"MO":4,"ZabolKB":"Д")");
    const wire::Answer a = admin->Query(
        "select * from recs r WHERE r.Created >> 6+6+5+5+4 & 4095  = 2026 ORDER BY r.id ASC");
    ASSERT_EQ(a.status, 200);
    // This list statement answers a fixed set of columns: lower-case id first, then Fam, and at
    // the end zabolKlesh, zabol, lab and mo. Only the start and this tail are checked.
    EXPECT_EQ(a.body.substr(0, a.body.find("\"Im\"")), "[{\"id\":1,\"Fam\":\"Петров\",");
    EXPECT_NE(a.body.find(
                  "\"Sex\":null,\"Dr\":null,\"DateNapad\":null,\"DateIzvl\":null,\"DateVakzin\":null,"
                  "\"DateImmunog\":null,\"OblUkusa\":null,\"zabolKlesh\":\"Н\",\"zabol\":\"Д\",\"lab\":\"Н\","
                  "\"mo\":4}]\n"),
              std::string::npos)
        << a.body;
    // Other statements on Recs are left alone.
    EXPECT_EQ(admin->Query("select r.id, fam from recs r").body, "[{\"ID\":1,\"Fam\":\"Петров\"}]\n");
}

TEST_F(DevserverOrm, SqlRights)
{
    // A demo server with 3 organisations and 10 cases, entered with an account other than the
    // administrator.
    DevServer demo({"--seed", "demo", "--orgs", "3", "--cases", "10"});
    wire::Client user(demo.port());
    ASSERT_EQ(user.Login("MO02", "PW02").status, 200);
    // Reading is allowed, but a DELETE answers 400, whether posted or sent as a query, even behind
    // WITH or a leading comment.
    EXPECT_EQ(user.Query("SELECT count(*) FROM MO").body, "[{\"count(*)\":3}]\n");
    EXPECT_EQ(user.Call("POST", "root", "DELETE FROM Recs").status, 400);
    EXPECT_EQ(user.Query("DELETE FROM Recs").status, 400);
    EXPECT_EQ(user.Query("WITH x AS (SELECT 1) DELETE FROM Recs").status, 400);
    EXPECT_EQ(user.Query("/* read */ WITH x AS (SELECT 1) UPDATE Recs SET Fam='x'").status, 400);
    // Only the first statement runs.
    EXPECT_EQ(user.Query("SELECT 1 AS one; DELETE FROM Recs").body, "[{\"one\":1}]\n");
    // There are still 10 cases, so neither the refused statements nor the DELETE after the
    // semicolon removed any.
    EXPECT_EQ(user.Query("SELECT count(*) FROM Recs").body, "[{\"count(*)\":10}]\n");
    // No way to the accounts: neither records nor batches.
    const std::string me = user.Query("SELECT ID FROM AuthUser WHERE LogonName='MO02'").body;
    // The ID is cut from an answer such as [{"ID":5}]: it is the text between the first colon and
    // the first closing brace, here 5.
    const std::string myId = me.substr(me.find(':') + 1, me.find('}') - me.find(':') - 1);
    struct Attempt {
        const char* method;
        std::string url;
        std::string body;
        int status;
    } attempts[] = {
        {"PUT", "root/AuthUser/" + myId, R"({"GroupRights":1})", 403},
        {"POST", "root/AuthUser", R"({"LogonName":"X","GroupRights":1})", 403},
        {"DELETE", "root/AuthGroup/1", "", 403},
        {"PUT", "root/AuthUser/Batch", R"({"AuthUser":["PUT",{"ID":)" + myId + R"(,"GroupRights":1}]})", 500},
        {"PUT", "root/Batch", R"(["POST@Recs",{"Fam":"x"},"PUT@AuthGroup",{"ID":3,"AccessRights":"SQL"}])",
         500},
    };
    // Record operations on the account tables answer 403, and batches touching them answer 500.
    // The queries below show nothing changed, not even the Recs POST in the last batch.
    for (const auto& a : attempts)
        EXPECT_EQ(user.Call(a.method, a.url, a.body).status, a.status) << a.method << " " << a.url;
    EXPECT_EQ(user.Query("SELECT GroupRights FROM AuthUser WHERE ID=" + myId).body,
              "[{\"GroupRights\":3}]\n");
    EXPECT_EQ(user.Query("SELECT count(*) FROM AuthUser").body, "[{\"count(*)\":6}]\n");
    EXPECT_EQ(user.Query("SELECT AccessRights FROM AuthGroup WHERE ID=3").body,
              "[{\"AccessRights\":\"\"}]\n");
    EXPECT_EQ(user.Query("SELECT count(*) FROM Recs").body, "[{\"count(*)\":10}]\n");
    // A second session on the same server may change cases through SQL. Its UPDATE answers 200
    // with an empty body, and the bound value lands.
    wire::Client supervisor(demo.port());
    ASSERT_EQ(supervisor.Login("ДЗО", "DZO1").status, 200);
    const wire::Answer update = supervisor.Call("POST", "root", "UPDATE Recs SET Comment=:('x'): WHERE ID=1");
    EXPECT_EQ(update.status, 200);
    EXPECT_EQ(update.body, "");
    EXPECT_EQ(supervisor.Query("SELECT Comment FROM Recs WHERE ID=1").body, "[{\"Comment\":\"x\"}]\n");
}

TEST_F(DevserverOrm, BatchResultsAndAtomicity)
{
    // The batch starts with automaticTransactionPerRow and 100 before its verb-value pairs, and
    // each POST answers its new ID.
    const wire::Answer added = admin->Call(
        "PUT", "root/MO/Batch",
        R"({"MO":["automaticTransactionPerRow",100,"POST",{"Name":"A","Actual":true},"POST",{"Name":"B","Actual":false}]})");
    EXPECT_EQ(added.status, 200);
    EXPECT_EQ(added.body, "[1,2]");
    EXPECT_EQ(admin->Query("SELECT Name,Actual FROM MO ORDER BY ID").body,
              "[{\"Name\":\"A\",\"Actual\":1},{\"Name\":\"B\",\"Actual\":0}]\n");

    // The table name and Batch match in any letter case. This batch of a PUT and a DELETE answers
    // a single "OK", not one entry per item.
    const wire::Answer updated = admin->Call("PUT", "root/mo/batch",
                                             R"({"mo":["PUT",{"RowID":1,"Name":"A2"},"DELETE",2]})");
    EXPECT_EQ(updated.status, 200);
    EXPECT_EQ(updated.body, "[\"OK\"]");

    // Items fail one by one without failing the batch. The POST with an unknown field gives 0, the
    // SIMPLE positional row gets ID 3, the PUT to ID 0 gives 304, and the last POST gets ID 4.
    const wire::Answer mixed = admin->Call(
        "PUT", "root/MO/Batch",
        R"({"MO":["POST",{"Name":"C","Nope":1},"SIMPLE",["D","","","","",1],"PUT",{"ID":0,"Name":"x"},"POST",{"Name":"E"}]})");
    EXPECT_EQ(mixed.status, 200);
    EXPECT_EQ(mixed.body, "[0,3,304,4]");

    // A batch at root names the table after @ in each verb. The Options row gets ID 2 beside the
    // version row, and deleting MO 3 answers 200, leaving A2 and E.
    const wire::Answer across = admin->Call(
        "POST", "root/Batch", R"(["POST@Options",{"MO":5,"Name":"n","Value":"v"},"DELETE@MO",3])");
    EXPECT_EQ(across.status, 200);
    EXPECT_EQ(across.body, "[2,200]");
    EXPECT_EQ(admin->Query("SELECT group_concat(Name,'') AS n FROM MO").body, "[{\"n\":\"A2E\"}]\n");

    // A malformed batch changes nothing, even in its good first items.
    struct Bad {
        const char* what;
        const char* url;
        const char* body;
    } bad[] = {
        {"unknown verb", "root/MO/Batch", R"({"MO":["POST",{"Name":"F"},"MERGE",{"Name":"G"}]})"},
        {"wrong value type", "root/MO/Batch", R"({"MO":["POST",{"Name":"F"},"DELETE","x"]})"},
        {"truncated JSON", "root/MO/Batch", R"({"MO":["POST",{"Name":"F"},"POST",{"Na)"},
        {"wrong table member", "root/MO/Batch", R"({"Recs":["POST",{"Name":"F"}]})"},
        {"unknown table", "root/Batch", R"(["POST@MO",{"Name":"F"},"POST@Nope",{"Name":"G"}])"},
        {"verb without value", "root/MO/Batch", R"({"MO":["POST",{"Name":"F"},"POST"]})"},
    };
    // The error text differs between cases, so only the start of the body is checked, with rfind
    // at 0 as a starts-with test.
    for (const auto& b : bad) {
        const wire::Answer a = admin->Call("PUT", b.url, b.body);
        EXPECT_EQ(a.status, 500) << b.what;
        EXPECT_EQ(a.body.rfind("{\r\n\"errorCode\":500,\r\n\"error\":\r\n{\"msg\":", 0), 0u)
            << b.what << a.body;
    }
    // The names are as before, so the valid POST of F in each bad batch left nothing behind.
    EXPECT_EQ(admin->Query("SELECT group_concat(Name,'') AS n FROM MO").body, "[{\"n\":\"A2E\"}]\n");
    EXPECT_EQ(admin->Call("GET", "root/MO/Batch").status, 400);
}

TEST(DevserverSeedSql, FixtureFileAndFailingQueries)
{
    // mkstemp fills in the X's and creates the file. Its descriptor is closed because ofstream
    // reopens the file by path.
    char path[] = "/tmp/trimelon-seed-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(path);
        out << "INSERT INTO MO(Name, Actual) VALUES ('Первая', 1);\n"
               "INSERT INTO MO(Name, Actual) VALUES ('Вторая', 0);\n"
               "INSERT INTO Recs(Fam, MO) VALUES ('Кто-то', 2);\n";
    }
    {
        // A query holding the --fail-sql text r.MO = 2 answers 400, while the same query with r.MO
        // = 1 runs and counts 0, since the seeded case belongs to MO 2.
        DevServer server({"--seed-sql", path, "--fail-sql", "r.MO = 2"});
        wire::Client admin(server.port());
        ASSERT_EQ(admin.Login("Admin", "kvartel").status, 200);
        EXPECT_EQ(admin.Query("SELECT Name FROM MO ORDER BY ID").body,
                  "[{\"Name\":\"Первая\"},{\"Name\":\"Вторая\"}]\n");
        EXPECT_EQ(admin.Query("SELECT count(*) FROM Recs r WHERE r.MO = 1").body, "[{\"count(*)\":0}]\n");
        const wire::Answer failed = admin.Query("SELECT count(*) FROM Recs r WHERE r.MO = 2");
        EXPECT_EQ(failed.status, 400);
        EXPECT_EQ(failed.body, BadRequest);
        // Only the users, groups and the version besides the fixture.
        EXPECT_EQ(
            admin.Query("SELECT (SELECT count(*) FROM MestoUkusa) AS m, (SELECT count(*) FROM Options) AS o")
                .body,
            "[{\"m\":0,\"o\":1}]\n");
    }
    {
        // Rewriting the file with a failing statement makes the server's constructor throw, and
        // the file is removed afterwards.
        std::ofstream out(path);
        out << "INSERT INTO Nowhere VALUES (1);\n";
    }
    EXPECT_THROW(DevServer({"--seed-sql", path}), std::runtime_error);
    unlink(path);
}

TEST(DevserverBlobService, AnswersForAnyVerb)
{
    DevServer server;
    wire::Client client(server.port());
    ASSERT_EQ(client.Login("ДЗО", "DZO1").status, 200);
    // The blob service echoes the table, record ID and verb of the request, with result true.
    const wire::Answer a = client.Call("DELETE", "root/Recs/301/blob");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "{\"result\":true,\"table\":\"Recs\",\"id\":301,\"method\":\"DELETE\"}");
}

} // namespace
