// Every table through the server and back: add, load, update, load, delete, with
// every declared type (quotes, Cyrillic, zero and midnight dates); and the case of a
// row of the case list.
#include <gtest/gtest.h>

#include <cmath>

#include "records/app_records.h"
#include "records/data_records.h"
#include "tests/server_link/link_fixture.h"

namespace {

using linktest::LinkEnv;

// Sets every field a client may set from a pattern: `variant` 0 and 1 give two
// different sets of values, so an update is visible.
void FillSample(TSQLRecord& r, int variant)
{
    // Each field is filled according to its declared kind, so every column type the model declares
    // is exercised.
    for (std::size_t i = 0; i < r.FieldCount(); ++i) {
        const int k = static_cast<int>(i) + variant;
        switch (r.Field(i).kind) {
        case FieldKind::Text:
            // Variant 0 puts a single quote, a double quote, a backslash, a semicolon, a slash and
            // Cyrillic into each text, with the index appended so that no two fields match.
            // Variant 1 gives "Н" on even indexes and an empty string on odd ones.
            r.SetText(i, variant == 0 ? "O'Brien \"Д\" \\ ;Ёлка/" + std::to_string(i) : (i % 2 ? "" : "Н"));
            break;
        case FieldKind::DateTime:
            // k % 3 cycles through a date alone, a date with a time, and the zero date. Because k
            // shifts by one between variants, each field changes kind on update: i = 0 gives a
            // date in variant 0 and a date-time in variant 1.
            r.SetReal(i, k % 3 == 0   ? EncodeDate(2022, 3, 16)
                         : k % 3 == 1 ? EncodeDateTime(2022, 3, 16, 14, 5, 30)
                                      : 0.0);
            break;
        // Variant 0 gives negatives, for example i = 0 gives -1000. Variant 1 gives values just
        // under the 32-bit maximum, for example 2147483647 for i = 0, so a value narrowed on the
        // way would show.
        case FieldKind::Integer: r.SetInteger(i, variant == 0 ? -1000 * (k + 1) : 2147483647 - k); break;
        case FieldKind::Real: r.SetReal(i, variant == 0 ? 1.25 + k : -0.1 * k); break;
        case FieldKind::Boolean: r.SetInteger(i, variant == 0 ? 1 : 0); break;
        case FieldKind::Enumeration: r.SetInteger(i, 4 - variant); break;
        case FieldKind::Reference: r.SetInteger(i, 7 + variant); break;
        // These kinds are left unset. Blobs are skipped again in ExpectSameFields.
        case FieldKind::ModTime:
        case FieldKind::CreateTime:
        case FieldKind::Blob: break;
        }
    }
}

// The comparison goes field by field. Blobs are skipped because FillSample never sets them. Reals
// use a near-equality check. Every other kind is compared through its text form, which also covers
// dates, booleans and references.
void ExpectSameFields(const TSQLRecord& sent, const TSQLRecord& loaded)
{
    ASSERT_EQ(sent.FieldCount(), loaded.FieldCount());
    for (std::size_t i = 0; i < sent.FieldCount(); ++i) {
        const FieldInfo f = sent.Field(i);
        if (f.kind == FieldKind::Blob)
            continue;
        SCOPED_TRACE(std::string(f.name));
        if (f.kind == FieldKind::Real)
            EXPECT_DOUBLE_EQ(sent.GetReal(i), loaded.GetReal(i));
        else
            EXPECT_EQ(sent.FieldAsText(i), loaded.FieldAsText(i));
    }
}

// One empty record comes from every table of the model, followed by a TSQLMO and a TSQLUser
// appended by hand. Each record serves only as a prototype for CreateNew.
std::vector<std::unique_ptr<TSQLRecord>> EveryTable(const TSQLModel& model)
{
    std::vector<std::unique_ptr<TSQLRecord>> records;
    for (std::size_t t = 0; t < model.TableCount(); ++t)
        records.push_back(model.NewRecord(t));
    records.push_back(std::make_unique<data::TSQLMO>());
    records.push_back(std::make_unique<TSQLUser>());
    return records;
}

TEST(RecordRoundTrip, EveryTableAddLoadUpdateDelete)
{
    LinkEnv env;
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    for (const auto& prototype : EveryTable(*Model)) {
        SCOPED_TRACE(std::string(prototype->TableName()));
        // Each table gets a fresh record of its own type, so no values carry over from the
        // previous table.
        auto record = prototype->CreateNew();
        FillSample(*record, 0);
        const std::int64_t id = Client->Add(*record);
        ASSERT_GT(id, 0);
        // Add writes the new ID back into the record it was given.
        EXPECT_EQ(record->ID, id);

        auto loaded = prototype->CreateNew();
        ASSERT_TRUE(Client->Retrieve(id, *loaded));
        EXPECT_EQ(loaded->ID, id);
        ExpectSameFields(*record, *loaded);

        // Variant 1 changes every settable field, so the second comparison proves that Update sent
        // all of them.
        FillSample(*record, 1);
        ASSERT_TRUE(Client->Update(*record));
        ASSERT_TRUE(Client->Retrieve(id, *loaded));
        ExpectSameFields(*record, *loaded);

        ASSERT_TRUE(Client->Delete(record->TableName(), id));
        // A failed Retrieve of the deleted ID still leaves the target record with ID 0 rather than
        // the old ID.
        EXPECT_FALSE(Client->Retrieve(id, *loaded));
        EXPECT_EQ(loaded->ID, 0);
    }
}

TEST(RecordRoundTrip, DatesTravelAsTheServerStoresThem)
{
    LinkEnv env;
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    TSQLRecs recs;
    recs.Fam = "Пётр";
    recs.DateNapad = EncodeDate(2022, 3, 16);
    recs.DateObr = EncodeDateTime(2022, 3, 16, 14, 5, 30);
    recs.DateIzvl = 0;
    recs.Dr = EncodeDate(1899, 12, 31);
    ASSERT_GT(Client->Add(recs), 0);
    // The fifth column shifts Created right by 26 bits and keeps 12 bits. It is then compared with
    // the year that UnpackTimeLog gives for the server's time stamp.
    auto t = Client->ExecuteList("SELECT DateNapad,DateObr,DateIzvl,Created,Created >> 26 & 4095 FROM Recs");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->Get(1, 0), "2022-03-16");
    EXPECT_EQ(t->Get(1, 1), "2022-03-16T14:05:30");
    // A zero date is stored as empty text but not as NULL.
    EXPECT_EQ(t->Get(1, 2), "");
    EXPECT_FALSE(t->IsNull(1, 2));
    // Add filled in recs.Created, and the stored value must match it.
    EXPECT_EQ(t->GetAsInteger(1, 3), recs.Created);
    // the creation time is the server's current year
    EXPECT_EQ(t->GetAsInteger(1, 4), UnpackTimeLog(Client->ServerTimestamp()).year);
    // a condition on a Boolean column compares with 1
    TSQLMO mo;
    mo.Name = "A";
    mo.Actual = true;
    ASSERT_GT(Client->Add(mo), 0);
    auto actual = Client->ExecuteList("SELECT Name FROM MO WHERE actual = 1");
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->RowCount(), 1);
}

TEST(RecordRoundTrip, CurrentCaseOfTheList)
{
    LinkEnv env;
    ASSERT_TRUE(Connect(0));
    ASSERT_TRUE(Client->SetUser(AdminUserName, AdminPassword));
    std::vector<std::int64_t> ids;
    // The two cases are added in order, so ordering by id puts ПЕРВЫЙ in row 1 and ВТОРОЙ in row
    // 2.
    for (const char* fam : {"ПЕРВЫЙ", "ВТОРОЙ"}) {
        TSQLRecs r;
        r.Fam = fam;
        ids.push_back(Client->Add(r));
    }
    // GetCurrent reads the list held in ListTable, with rows counted from 1.
    ListTable = Client->ExecuteList("select * from recs r order by id");
    ASSERT_NE(ListTable, nullptr);
    ASSERT_EQ(ListTable->RowCount(), 2);
    auto second = TSQLRecs::GetCurrent(2);
    EXPECT_EQ(second->ID, ids[1]);
    EXPECT_EQ(second->Fam, "ВТОРОЙ");
    EXPECT_EQ(TSQLRecs::GetCurrent(1)->Fam, "ПЕРВЫЙ");
    // Row 0, a row past RowCount (3 when there are 2 rows) and a negative row all throw instead of
    // returning a record.
    for (int row : {0, 3, -1})
        EXPECT_THROW(TSQLRecs::GetCurrent(row), std::invalid_argument) << row;
    // a case deleted meanwhile comes back empty
    ASSERT_TRUE(Client->Delete("Recs", ids[0]));
    // The row still names the deleted ID, but the record comes back empty with ID 0.
    auto gone = TSQLRecs::GetCurrent(1);
    EXPECT_EQ(gone->ID, 0);
    EXPECT_EQ(gone->Fam, "");
    // no ID column, or no table at all
    ListTable = Client->ExecuteList("select Fam from recs");
    ASSERT_NE(ListTable, nullptr);
    EXPECT_THROW(TSQLRecs::GetCurrent(1), std::invalid_argument);
    ListTable = Client->ExecuteList("select RowID, Fam from recs");
    EXPECT_EQ(TSQLRecs::GetCurrent(1)->Fam, "ВТОРОЙ");
    // With no list table at all, GetCurrent throws as well.
    ListTable.reset();
    EXPECT_THROW(TSQLRecs::GetCurrent(1), std::invalid_argument);
}

} // namespace
