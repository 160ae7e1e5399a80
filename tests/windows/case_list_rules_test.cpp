// What the case list and the record search send, and the row colours: exact
// statements for each year, filter and order, the search's kinds and words, the
// record-number texts, and the colour rules in their order.
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include "server_link/sql_table.h"
#include "windows/pages/case_list_colors.h"
#include "windows/pages/case_list_query.h"
#include "windows/pages/record_search_query.h"

namespace {

// The list's default order. Most rows pass it as orderBy, and it closes the expected list
// statements.
const std::string Ascending = " ORDER BY r.id ASC";
// The year test exactly as the statements write it, blanks included (two before "="). Every
// expected year statement is built from this text, so any change in spacing fails every year row.
const std::string YearCondition2022 = "r.Created >> 6+6+5+5+4 & 4095  = 2022";

// Converts to QString, the type the rows and QCOMPARE use for comparing and printing.
QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

class CaseListRulesTest : public QObject {
    Q_OBJECT
private slots:
    void listStatement_data();
    void listStatement();
    void searchStatement_data();
    void searchStatement();
    void recordNumberFromText_data();
    void recordNumberFromText();
    void rowColour_data();
    void rowColour();
    void rowColourOfMissingRowsAndColumns();
};

// Filter positions map to kinds: 0 none, 1 person (Zabol), 2 tick (ZabolKlesh), 3 laboratory
// (Lab), 4 immunoglobulin date, 5 vaccination date. A chosen year's condition comes first, and the
// filter joins it with AND.
void CaseListRulesTest::listStatement_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("expected");
    const QString asc = Q(Ascending);
    // "Все года" adds no year condition, so with filter 0 no WHERE is written at all.
    QTest::newRow("all years, no filter")
        << "Все года" << 0 << asc << "select * from recs r ORDER BY r.id ASC";
    QTest::newRow("2022, no filter") << "2022" << 0 << asc
                                     << Q("select * from recs r WHERE " + YearCondition2022 + Ascending);
    QTest::newRow("2022, person") << "2022" << 1 << asc
                                  << Q("select * from recs r WHERE " + YearCondition2022 +
                                       " AND Zabol      = \"Д\"" + Ascending);
    QTest::newRow("all years, tick") << "Все года" << 2 << asc
                                     << Q("select * from recs r WHERE ZabolKlesh = \"Д\"" + Ascending);
    QTest::newRow("all years, laboratory")
        << "Все года" << 3 << asc << Q("select * from recs r WHERE Lab = \"Д\"" + Ascending);
    QTest::newRow("2015, immunoglobulin")
        << "2015" << 4 << asc
        << Q("select * from recs r WHERE r.Created >> 6+6+5+5+4 & 4095  = 2015 AND Date(DateImmunog) is not null" +
             Ascending);
    // orderBy is appended as passed, here a descending order by name.
    QTest::newRow("all years, vaccination, by name")
        << "Все года" << 5 << " ORDER BY fam DESC, im DESC, ot DESC"
        << "select * from recs r WHERE Date(DateVakzin) is not null ORDER BY fam DESC, im DESC, ot DESC";
    // Both no selection (-1) and a position past the six kinds (6) fall back to no filter rather
    // than failing.
    QTest::newRow("no selection is no filter")
        << "Все года" << -1 << asc << "select * from recs r ORDER BY r.id ASC";
    QTest::newRow("a position past the kinds is no filter")
        << "Все года" << 6 << asc << "select * from recs r ORDER BY r.id ASC";
}

void CaseListRulesTest::listStatement()
{
    QFETCH(QString, year);
    QFETCH(int, filter);
    QFETCH(QString, orderBy);
    QFETCH(QString, expected);
    QCOMPARE(Q(ListStatement(year.toStdString(), filter, orderBy.toStdString())), expected);
}

// SearchStatement chooses by the text. Digits, optionally after one # or №, give a search on id.
// Other text is split on blanks into words matched as prefixes against fam, im and ot. Text it
// cannot use gives no statement.
void CaseListRulesTest::searchStatement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("expected"); // "" when nothing is sent
    const QString asc = Q(Ascending);
    // The name search's order in most rows; it does not copy the list's orderBy.
    const QString byNameDesc = " ORDER BY fam DESC, im DESC, ot DESC";
    // Note the trailing blank. With " WHERE" appended, the name statement has two blanks before
    // WHERE, like the number statement below.
    const QString select = "select r.id, fam, im, ot from recs r ";
    // Words are upper-cased and each gets a trailing %, so it matches as a prefix. Values are
    // bound inside :( ... ): instead of being spliced into the text.
    QTest::newRow("two words, lower case, 2022")
        << "иванов ив"
        << "2022" << asc
        << select + " WHERE " + Q(YearCondition2022) +
               " AND fam like :('ИВАНОВ%'): AND im like :('ИВ%'):" + byNameDesc;
    QTest::newRow("one word, all years")
        << "ИВАНОВ"
        << "Все года" << asc << select + " WHERE fam like :('ИВАНОВ%'):" + byNameDesc;
    QTest::newRow("four words: the fourth is ignored")
        << "А Б В Г"
        << "Все года" << asc
        << select + " WHERE fam like :('А%'): AND im like :('Б%'): AND ot like :('В%'):" + byNameDesc;
    // Splitting at each blank makes two blanks yield an empty middle word. That word still becomes
    // a condition, and its "%" matches any im.
    QTest::newRow("two blanks: an empty name word")
        << "ПЕТРОВ  ПЕТРОВИЧ"
        << "Все года" << asc
        << select +
               " WHERE fam like :('ПЕТРОВ%'): AND im like :('%'): AND ot like :('ПЕТРОВИЧ%'):" + byNameDesc;
    QTest::newRow("plus with digits is a name")
        << "А+1"
        << "Все года" << asc << select + " WHERE fam like :('А+1%'):" + byNameDesc;
    // A single quote inside a word is doubled in the bound literal: О'КОННОР goes as 'О''КОННОР%'.
    QTest::newRow("a quote is bound doubled")
        << "О'КОННОР"
        << "Все года" << asc << select + " WHERE fam like :('О''КОННОР%'):" + byNameDesc;
    // When the list is ordered by DateNapad descending, the name search orders by name ascending.
    // With the ascending id order of the other rows, it orders descending.
    QTest::newRow("name, list descending gives ascending")
        << "ИВ"
        << "Все года"
        << " ORDER BY DateNapad DESC, fam DESC, im DESC, ot DESC"
        << select + " WHERE fam like :('ИВ%'): ORDER BY fam ASC, im ASC, ot ASC";
    // A number search selects only id and adds the year condition when a year is chosen. It orders
    // by id descending whatever orderBy says.
    QTest::newRow("number, 2022") << "15"
                                  << "2022" << asc
                                  << "select id from recs r  WHERE " + Q(YearCondition2022) +
                                         " AND id = :(15): ORDER BY r.id DESC";
    QTest::newRow("number, all years")
        << "15"
        << "Все года" << asc << "select id from recs r  WHERE id = :(15): ORDER BY r.id DESC";
    // The number is bound as parsed, so leading zeros vanish: "007" binds 7.
    QTest::newRow("leading zeros") << "007"
                                   << "Все года" << asc
                                   << "select id from recs r  WHERE id = :(7): ORDER BY r.id DESC";
    // A leading minus is kept, so "-5" still makes a number search.
    QTest::newRow("minus five") << "-5"
                                << "Все года" << asc
                                << "select id from recs r  WHERE id = :(-5): ORDER BY r.id DESC";
    QTest::newRow("hash sign") << "#15"
                               << "Все года" << asc
                               << "select id from recs r  WHERE id = :(15): ORDER BY r.id DESC";
    QTest::newRow("numero sign") << "№15"
                                 << "Все года" << asc
                                 << "select id from recs r  WHERE id = :(15): ORDER BY r.id DESC";
    // Each of these texts gives no statement: "$" is no number prefix, 2147483648 is beyond 32
    // bits, and a letter after digits is refused.
    QTest::newRow("dollar is no hexadecimal number") << "$15"
                                                     << "Все года" << asc << "";
    QTest::newRow("beyond 32 bits") << "2147483648"
                                    << "Все года" << asc << "";
    QTest::newRow("a letter among digits") << "15А"
                                           << "Все года" << asc << "";
    // Empty or all-blank text sends nothing, whatever the year.
    QTest::newRow("empty") << ""
                           << "2022" << asc << "";
    QTest::newRow("blanks") << "   "
                            << "2022" << asc << "";
}

// A missing statement is compared as an empty QString, which equals the "" in the expected column.
void CaseListRulesTest::searchStatement()
{
    QFETCH(QString, text);
    QFETCH(QString, year);
    QFETCH(QString, orderBy);
    QFETCH(QString, expected);
    const std::optional<std::string> sql = SearchStatement(text.toStdString(), year.toStdString(),
                                                           orderBy.toStdString());
    QCOMPARE(sql ? Q(*sql) : QString(), expected);
}

// Accepted: leading blanks, at most one leading # or №, an optional minus, and values within
// int32. Anything else gives no value, including a trailing blank, a second sign, "$" or "0x".
void CaseListRulesTest::recordNumberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("number");
    QTest::newRow("digits") << "123" << true << 123;
    QTest::newRow("leading blanks") << "  42" << true << 42;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so
    // -2147483648 would not be an int expression.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("one past the largest") << "2147483648" << false << 0;
    QTest::newRow("far beyond") << "99999999999999999999" << false << 0;
    QTest::newRow("hash alone") << "#" << false << 0;
    QTest::newRow("numero then digits") << "№9" << true << 9;
    QTest::newRow("hash after digits") << "9#" << false << 0;
    QTest::newRow("two hashes") << "##9" << false << 0;
    QTest::newRow("dollar") << "$15" << false << 0;
    QTest::newRow("0x prefix") << "0x15" << false << 0;
    QTest::newRow("trailing blank") << "15 " << false << 0;
}

void CaseListRulesTest::recordNumberFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, number);
    const std::optional<std::int32_t> got = RecordNumberFromText(text.toStdString());
    QCOMPARE(got.has_value(), converts);
    // The number is compared only when conversion succeeded; the 0 of failing rows is never read.
    if (converts)
        QCOMPARE(*got, number);
}

namespace {

// One row of the list's answer with the five cells the colours read.
std::unique_ptr<TSQLTable> OneRow(const QString& vakzin, const QString& immunog, const QString& zabolKlesh,
                                  const QString& zabol, const QString& lab)
{
    // The text "null" becomes a JSON null and any other text a quoted string, so a null cell and
    // an empty cell stay distinct.
    auto cell = [](const QString& text) { return text == "null" ? QString("null") : '"' + text + '"'; };
    // Same layout as the server's answer: fieldCount, then the 14 column names and the row's
    // values in one flat array. %1 to %5 fill datevakzin, dateimmunog, zabolKlesh, zabol and lab,
    // in that order.
    const QString json =
        QString(
            R"({"fieldCount":14,"values":["id","fam","im","ot","pol","dr","datenapad","dateizvl",)"
            R"("datevakzin","dateimmunog","oblukusa","zabolKlesh","zabol","lab",)"
            R"(1,"А","Б","В","М","2000-01-01","2022-05-01","2022-05-01T10:00:00",%1,%2,"РУКА",%3,%4,%5],"rowCount":1})")
            .arg(cell(vakzin), cell(immunog), cell(zabolKlesh), cell(zabol), cell(lab));
    // Parse returns null when the JSON does not parse; rowColour checks for that before use.
    return TSQLTable::Parse(json.toStdString());
}

} // namespace

// The rules apply in order and the first match wins: person (zabol), tick (zabolKlesh), laboratory
// (lab), immunoglobulin date, vaccination date, then a grey stripe on even grid rows. Each rule
// has a darker colour for a selected row.
void CaseListRulesTest::rowColour_data()
{
    QTest::addColumn<QString>("vakzin");
    QTest::addColumn<QString>("immunog");
    QTest::addColumn<QString>("zabolKlesh");
    QTest::addColumn<QString>("zabol");
    QTest::addColumn<QString>("lab");
    QTest::addColumn<int>("gridRow");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("expected"); // invalid: the grid's own background
    // Only the exact upper-case "Н" counts as no. As the rows below show, empty, null and
    // lower-case "н" all count as yes.
    const QString no = "Н";
    const QString yes = "Д";
    QTest::newRow("person") << ""
                            << "" << no << yes << no << 1 << false << QColor(250, 100, 100);
    QTest::newRow("person, selected") << ""
                                      << "" << no << yes << no << 1 << true << QColor(200, 50, 50);
    // With zabol yes, the vaccination date is never reached, because the person rule comes first.
    QTest::newRow("person wins over vaccination")
        << "2022-05-02"
        << "" << no << yes << no << 1 << false << QColor(250, 100, 100);
    QTest::newRow("tick") << ""
                          << "" << yes << no << no << 2 << false << QColor(250, 150, 250);
    QTest::newRow("tick, selected") << ""
                                    << "" << yes << no << no << 2 << true << QColor(200, 100, 200);
    QTest::newRow("laboratory") << ""
                                << "" << no << no << yes << 1 << false << QColor(150, 250, 100);
    QTest::newRow("laboratory, selected") << ""
                                          << "" << no << no << yes << 1 << true << QColor(50, 200, 50);
    // Both dates are set, and immunoglobulin wins because its rule comes before vaccination's.
    QTest::newRow("immunoglobulin") << "2022-05-03"
                                    << "2022-05-02" << no << no << no << 1 << false << QColor(250, 220, 170);
    QTest::newRow("immunoglobulin, selected")
        << ""
        << "2022-05-02" << no << no << no << 1 << true << QColor(245, 190, 110);
    QTest::newRow("vaccination") << "2022-05-02"
                                 << "" << no << no << no << 1 << false << QColor(255, 250, 205);
    QTest::newRow("vaccination, selected") << "2022-05-02"
                                           << "" << no << no << no << 1 << true << QColor(255, 235, 155);
    QTest::newRow("nothing, odd row") << ""
                                      << "" << no << no << no << 1 << false << QColor();
    QTest::newRow("nothing, even row") << ""
                                       << "" << no << no << no << 2 << false << QColor(240, 240, 240);
    // Grid row 3 is odd, yet a selected row with nothing still gets the selected grey.
    QTest::newRow("nothing, selected") << ""
                                       << "" << no << no << no << 3 << true << QColor(192, 192, 192);
    QTest::newRow("an empty summary cell counts as yes")
        << ""
        << "" << no << "" << no << 1 << false << QColor(250, 100, 100);
    QTest::newRow("a null summary cell counts as yes")
        << ""
        << ""
        << "null" << no << no << 1 << false << QColor(250, 150, 250);
    QTest::newRow("lower-case no counts as yes")
        << ""
        << "" << no << no << "н" << 1 << false << QColor(150, 250, 100);
    // A date that does not parse, or a null one, counts as no date, so only the even-row stripe is
    // left.
    QTest::newRow("an unreadable date counts as none")
        << "не дата"
        << "null" << no << no << no << 2 << false << QColor(240, 240, 240);
}

void CaseListRulesTest::rowColour()
{
    QFETCH(QString, vakzin);
    QFETCH(QString, immunog);
    QFETCH(QString, zabolKlesh);
    QFETCH(QString, zabol);
    QFETCH(QString, lab);
    QFETCH(int, gridRow);
    QFETCH(bool, selected);
    QFETCH(QColor, expected);
    const std::unique_ptr<TSQLTable> table = OneRow(vakzin, immunog, zabolKlesh, zabol, lab);
    QVERIFY(table);
    // Table row 1 is the only data row. gridRow matters only for the stripe, and selected picks
    // the darker variant.
    const std::optional<QColor> colour = ListRowColor(table.get(), 1, gridRow, selected);
    // value_or turns "no colour" into an invalid QColor so it can be compared with the expected
    // column.
    QCOMPARE(colour.value_or(QColor()), expected);
}

void CaseListRulesTest::rowColourOfMissingRowsAndColumns()
{
    // The empty row of an empty answer, and no table at all, keep the grid's own.
    QCOMPARE(ListRowColor(nullptr, 1, 1, true), std::nullopt);
    const std::unique_ptr<TSQLTable> table = OneRow("", "", "Н", "Н", "Н");
    // Table rows outside 1..rowCount of a one-row table, here 0 and 2, also give no colour.
    QCOMPARE(ListRowColor(table.get(), 0, 1, true), std::nullopt);
    QCOMPARE(ListRowColor(table.get(), 2, 2, false), std::nullopt);
    // An answer too narrow for the summary columns: they read as empty, rule 1.
    const auto narrow = TSQLTable::Parse(R"({"fieldCount":2,"values":["id","fam",1,"А"],"rowCount":1})");
    QVERIFY(narrow);
    QCOMPARE(ListRowColor(narrow.get(), 1, 1, false), std::optional<QColor>(QColor(250, 100, 100)));
}

QTEST_GUILESS_MAIN(CaseListRulesTest)
#include "case_list_rules_test.moc"
