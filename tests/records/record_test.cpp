/*
 * Checks the record layer the client sends over the wire. It covers the field order and table
 * names of the record types, the JSON written for add and update, filling records from JSON by
 * field name, and the model's table list together with the client's constants. Records are built
 * directly in each test; only the model test goes through CreateModel.
 */
#include "records/app_records.h"
#include "records/constants.h"
#include "records/data_records.h"
#include "records/model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The field indexes pin the order in which fields travel. Each simple-field select puts ID first,
// then the record's own fields; the user record's select stops at GroupRights.
TEST(Records, WireOrderOfTheCaseTable)
{
    TSQLRecs recs;
    EXPECT_EQ(recs.TableName(), "Recs");
    ASSERT_EQ(recs.FieldCount(), 35u);
    EXPECT_EQ(recs.Field(0).name, "Modified");
    EXPECT_EQ(recs.Field(1).name, "Created");
    EXPECT_EQ(recs.Field(6).name, "Dr");
    EXPECT_EQ(recs.Field(7).name, "MO");
    EXPECT_EQ(recs.Field(34).name, "Comment");
    EXPECT_EQ(SimpleFieldsSelect(TSQLWork()), "ID,Modified,Created,MO,Mark,DateMark");
    // The framework's user BLOB never travels with the record.
    EXPECT_EQ(SimpleFieldsSelect(TSQLAuthUser()), "ID,LogonName,DisplayName,PasswordHashHexa,GroupRights");
}

TEST(Records, JsonForAddAndUpdate)
{
    TSQLWork work;
    work.MO = 7;
    work.Mark = 2;
    work.DateMark = EncodeDate(2022, 3, 16);
    // Here Modified and Created both come out as the given time log. Update JSON drops Created
    // while Add keeps it, and a date with no time goes out as ISO day text.
    work.SetTimeFields(135847004333, true);
    EXPECT_EQ(RecordToJson(work, JsonPurpose::Add),
              R"({"Modified":135847004333,"Created":135847004333,"MO":7,"Mark":2,"DateMark":"2022-03-16"})");
    EXPECT_EQ(RecordToJson(work, JsonPurpose::Update),
              R"({"Modified":135847004333,"MO":7,"Mark":2,"DateMark":"2022-03-16"})");

    // With a mask, Update writes only the masked field, bit 4 being DateMark here, together with
    // Modified, which the output keeps even though it is not masked.
    FieldMask only;
    only.set(4);
    EXPECT_EQ(RecordToJson(work, JsonPurpose::Update, &only),
              R"({"Modified":135847004333,"DateMark":"2022-03-16"})");

    TSQLMO mo;
    // A quote inside text is escaped in the JSON, and on add every text field is written, even an
    // empty one.
    mo.Name = "ГБУЗ \"Ромашка\"";
    mo.Actual = true;
    EXPECT_EQ(
        RecordToJson(mo, JsonPurpose::Add),
        R"({"Name":"ГБУЗ \"Ромашка\"","FullName":"","Address":"","Region":"","Login":"","Actual":true})");

    TSQLRecs recs;
    recs.DateNapad = EncodeDateTime(2022, 3, 16, 14, 5, 30);
    const std::string json = RecordToJson(recs, JsonPurpose::Add);
    // An unset date (0) is written as an empty string, while a date with a time keeps its time
    // part.
    EXPECT_NE(json.find(R"("Dr":"")"), std::string::npos);
    EXPECT_NE(json.find(R"("DateNapad":"2022-03-16T14:05:30")"), std::string::npos);
}

TEST(Records, FilledFromJsonByNameIgnoringCase)
{
    TSQLRecs recs;
    recs.Comment = "kept";
    // Keys match field names regardless of case, so "fam" fills Fam. Unknown keys and nulls are
    // skipped, and a field absent from the JSON, such as Comment, keeps its old value.
    ASSERT_TRUE(RecordFromJson(recs, R"({"ID":5,"fam":"Иванов","Dr":"1980-05-01","MO":3,)"
                                     R"("DateIzvl":"2022-03-16T14:05:30","Unknown":[1,2],"Sex":null})"));
    EXPECT_EQ(recs.ID, 5);
    EXPECT_EQ(recs.Fam, "Иванов");
    EXPECT_EQ(recs.MO, 3);
    EXPECT_DOUBLE_EQ(recs.Dr, EncodeDate(1980, 5, 1));
    EXPECT_NEAR(recs.DateIzvl, EncodeDateTime(2022, 3, 16, 14, 5, 30), 1e-9);
    EXPECT_EQ(recs.Comment, "kept");

    // The data-namespace record takes RowID as its ID and an integer Actual; the model record
    // takes a lower-case id and a JSON boolean.
    data::TSQLMO reportMo;
    ASSERT_TRUE(RecordFromJson(reportMo, R"({"RowID":4,"Actual":1})"));
    EXPECT_EQ(reportMo.ID, 4);
    EXPECT_EQ(reportMo.Actual, 1);
    TSQLMO modelMo;
    ASSERT_TRUE(RecordFromJson(modelMo, R"({"id":4,"Actual":true})"));
    EXPECT_TRUE(modelMo.Actual);

    // Input that is not an object, or that is cut short, makes the call return false.
    EXPECT_FALSE(RecordFromJson(recs, "[1,2]"));
    EXPECT_FALSE(RecordFromJson(recs, "{\"Fam\":"));
}

TEST(Records, ModelAndConstants)
{
    auto model = CreateModel();
    EXPECT_EQ(model->Root(), "root");
    // The table order fixes the indexes. Recs is at 4 and is found from a lower-case name, and
    // index 2 creates an MO record whose sixth field (after Name, FullName, Address, Region and
    // Login) is the boolean Actual.
    const char* order[] = {"AuthUser",   "AuthGroup", "MO",        "Options", "Recs",
                           "MestoUkusa", "Work",      "Remaining", "Obrab"};
    ASSERT_EQ(model->TableCount(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(model->TableName(i), order[i]);
    EXPECT_EQ(model->TableIndex("recs"), 4);
    auto mo = model->NewRecord(2);
    EXPECT_EQ(mo->Field(5).kind, FieldKind::Boolean);

    // The version constant is compared by its bit pattern, copied out with memcpy, so the check is
    // exact rather than a floating-point comparison.
    float version = ClientVersion;
    std::uint32_t bits;
    std::memcpy(&bits, &version, sizeof bits);
    EXPECT_EQ(bits, 0x3FF9999Au);
    EXPECT_EQ(YearList[0], "Все года");
    EXPECT_EQ(ListCaptions.back(), "Введено записей");
}

} // namespace
