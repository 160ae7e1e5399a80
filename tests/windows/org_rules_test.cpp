// The organisation pages' rules that need no server: the daily mark's window and
// the day it marks, the mark's lookup condition, the work list's statement, the
// region clean-up's statements, and the figures' texts under both separators.
#include <QSet>
#include <QTest>

#include "server_link/globals.h"
#include "windows/pages/daily_mark.h"
#include "windows/pages/figure_texts.h"
#include "windows/pages/region_cleanup.h"

// Each slot with a _data partner runs once per row added there and reads that row's columns by
// name with QFETCH; the other slots run once.
class OrgRulesTest : public QObject {
    Q_OBJECT
private slots:
    void markWindow_data();
    void markWindow();
    void markedDay_data();
    void markedDay();
    void markConditionBindsOrganisationAndIsoDay();
    void workListStatementPerYear_data();
    void workListStatementPerYear();
    void regionCleanupStatementsInOrder();
    void realTexts_data();
    void realTexts();
    void readReal_data();
    void readReal();
    void readInteger_data();
    void readInteger();
};

void OrgRulesTest::markWindow_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("open");
    // These rows sit on both edges of the window. The last millisecond before 06:00 and the first
    // after 10:00 are closed, while 06:00 and 10:00 themselves are open, so both ends are
    // inclusive to the millisecond.
    QTest::newRow("05:59:59.999") << QTime(5, 59, 59, 999) << false;
    QTest::newRow("05:59:59") << QTime(5, 59, 59) << false;
    QTest::newRow("06:00") << QTime(6, 0) << true;
    QTest::newRow("08:00") << QTime(8, 0) << true;
    QTest::newRow("10:00") << QTime(10, 0) << true;
    QTest::newRow("10:00:00.001") << QTime(10, 0, 0, 1) << false;
    QTest::newRow("10:00:01") << QTime(10, 0, 1) << false;
    // Midnight checks a time far outside the window, not just one next to an edge.
    QTest::newRow("midnight") << QTime(0, 0) << false;
}

void OrgRulesTest::markWindow()
{
    QFETCH(QTime, time);
    QFETCH(bool, open);
    QCOMPARE(MarkWindowOpen(time), open);
}

void OrgRulesTest::markedDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("day");
    // Up to and including 10:00, the marked day is the day before, so 08:00 on 16 March gives 15
    // March.
    QTest::newRow("08:00 on 16 March") << QDateTime(QDate(2022, 3, 16), QTime(8, 0)) << QDate(2022, 3, 15);
    QTest::newRow("10:00 sharp") << QDateTime(QDate(2022, 3, 16), QTime(10, 0)) << QDate(2022, 3, 15);
    // One millisecond past 10:00, the marked day becomes the current date, 16 March, so the switch
    // lines up with the window closing.
    QTest::newRow("clock passed 10:00")
        << QDateTime(QDate(2022, 3, 16), QTime(10, 0, 0, 1)) << QDate(2022, 3, 16);
    // Stepping back crosses month and year ends: from 1 March in a leap year it lands on 29
    // February, and from 1 January on 31 December of the year before.
    QTest::newRow("1 March, leap year") << QDateTime(QDate(2024, 3, 1), QTime(6, 0)) << QDate(2024, 2, 29);
    QTest::newRow("1 January") << QDateTime(QDate(2023, 1, 1), QTime(7, 0)) << QDate(2022, 12, 31);
}

void OrgRulesTest::markedDay()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, day);
    QCOMPARE(MarkedDay(now), day);
}

void OrgRulesTest::markConditionBindsOrganisationAndIsoDay()
{
    // The organisation number goes in as written, including -1, and the day is bound as an ISO
    // text at midnight with milliseconds and a Z suffix; each value is wrapped in the :( ): form.
    QCOMPARE(QString::fromStdString(MarkCondition(7, QDate(2022, 3, 16))),
             QStringLiteral("MO = :(7): and DateMark = :('2022-03-16T00:00:00.000Z'):"));
    QCOMPARE(QString::fromStdString(MarkCondition(-1, QDate(2022, 3, 16))),
             QStringLiteral("MO = :(-1): and DateMark = :('2022-03-16T00:00:00.000Z'):"));
}

void OrgRulesTest::workListStatementPerYear_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("caseCondition");
    // The every-year text drops the year test and leaves only the organisation condition; any
    // other text is compared against the shift-and-mask of Created as given.
    QTest::newRow("every year") << QStringLiteral("Все года") << QStringLiteral("r.mo = :(12):");
    QTest::newRow("2022") << QStringLiteral("2022")
                          << QStringLiteral("r.mo = :(12): AND r.Created >> 6+6+5+5+4 & 4095  = 2022");
}

void OrgRulesTest::workListStatementPerYear()
{
    QFETCH(QString, year);
    QFETCH(QString, caseCondition);
    // WorkListSql reads the organisation from the global CurrentMO rather than an argument, so it
    // is set first, and 12 then appears in both halves of the expected statement.
    CurrentMO = 12;
    // Only the second half's condition depends on the year; the first half, over work, filters by
    // organisation alone in both rows.
    const QString expected =
        QStringLiteral("select Created, Date(r.DateMark) as DateObr, (CASE WHEN mark = 0 THEN "
                       "\"ВВЕДЕНЫ ПОСЛЕ ОТЧЕТНОГО ПЕРИОДА\" WHEN mark = 1 THEN "
                       "\"ВВЕДЕНЫ ПОСЛЕ ОТМЕТКИ ОБ ОТСУТСТВИИ\" WHEN mark = 2 THEN "
                       "\"УКУШЕННЫЕ ОТСУТСТВУЮТ\" END) as Mark from work r WHERE r.mo = :(12):"
                       " UNION select Created, DateObr, count(DateObr) as Mark from recs r WHERE ") +
        caseCondition + QStringLiteral(" GROUP BY DateObr Order by Created");
    QCOMPARE(QString::fromStdString(WorkListSql(year.toStdString())), expected);
    // Reset so that later tests see the global at zero.
    CurrentMO = 0;
}

void OrgRulesTest::regionCleanupStatementsInOrder()
{
    // The table yields sixteen statements, and the first, third and last are checked by text,
    // which pins their order.
    const std::vector<std::string> statements = RegionCleanupStatements();
    QCOMPARE(statements.size(), std::size_t{16});
    QCOMPARE(QString::fromStdString(statements[0]),
             QStringLiteral("update recs set UkusRegion = :('ЛЕСОГОРСКИЙ РАЙОН'): WHERE UkusRegion = "
                            ":('П. ЛЕСОГОРСКИЙ'):"));
    QCOMPARE(QString::fromStdString(statements[2]),
             QStringLiteral("update recs set UkusRegion = :('ВЕДРИНСКАЯ ОБЛАСТЬ'): WHERE UkusRegion = "
                            ":('ВЕД. ОБЛ. '):"));
    QCOMPARE(QString::fromStdString(statements[15]),
             QStringLiteral("update recs set UkusRegion = :('ВЕДРИНСКАЯ ОБЛАСТЬ'): WHERE UkusRegion = "
                            ":(' ВЕДРИНСКАЯ ОБЛАСТЬ'):"));
    // Every old text differs from every other one and from the names it becomes,
    // so a second run finds nothing left to change.
    QSet<QString> olds;
    // Each old text must be new to the set as it is added, and it must already be in upper case.
    for (const RegionRename& rename : RegionRenames) {
        const QString oldText = QString::fromUtf8(rename.oldText.data(),
                                                  static_cast<int>(rename.oldText.size()));
        QVERIFY(!olds.contains(oldText));
        olds.insert(oldText);
        QCOMPARE(oldText, oldText.toUpper());
    }
    // This second pass runs after all old texts are collected, so it catches a new name that
    // matches any old text, whether earlier or later in the table.
    for (const RegionRename& rename : RegionRenames)
        QVERIFY(!olds.contains(
            QString::fromUtf8(rename.newText.data(), static_cast<int>(rename.newText.size()))));
}

void OrgRulesTest::realTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    // A comma separator stands for Russian formatting and a dot for English; no thousands grouping
    // is written, as 1234,5 shows.
    QTest::newRow("12.5 Russian") << 12.5 << QChar(',') << QStringLiteral("12,5");
    QTest::newRow("12.5 English") << 12.5 << QChar('.') << QStringLiteral("12.5");
    QTest::newRow("1234.5 no thousands") << 1234.5 << QChar(',') << QStringLiteral("1234,5");
    // Whole numbers and zero are written without a fraction or a separator.
    QTest::newRow("whole") << 3.0 << QChar(',') << QStringLiteral("3");
    QTest::newRow("zero") << 0.0 << QChar(',') << QStringLiteral("0");
    // Fifteen significant digits survive the round trip exactly.
    QTest::newRow("15 digits") << 123456789.123456 << QChar(',') << QStringLiteral("123456789,123456");
    // 0.1 must come out as the short text, not a long binary expansion, and read back to the same
    // double.
    QTest::newRow("0.1 exact") << 0.1 << QChar('.') << QStringLiteral("0.1");
}

void OrgRulesTest::realTexts()
{
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    // Each row checks both directions: the value written under the separator, and that same text
    // read back into the same value.
    QCOMPARE(RealToEditText(value, separator), text);
    QCOMPARE(EditTextToReal(text, separator), std::optional<double>(value));
}

void OrgRulesTest::readReal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << QString() << QChar(',') << false << 0.0;
    QTest::newRow("lone separator") << QStringLiteral(",") << QChar(',') << false << 0.0;
    // The separator that was not chosen is rejected rather than tolerated, so 12.5 under a comma
    // fails, and so do two separators.
    QTest::newRow("other separator") << QStringLiteral("12.5") << QChar(',') << false << 0.0;
    QTest::newRow("two separators") << QStringLiteral("1,2,5") << QChar(',') << false << 0.0;
    // A separator with digits on only one side is accepted, 12, as 12 and ,5 as 0.5, but a lone
    // separator with no digits is not.
    QTest::newRow("trailing separator") << QStringLiteral("12,") << QChar(',') << true << 12.0;
    QTest::newRow("leading separator") << QStringLiteral(",5") << QChar(',') << true << 0.5;
    // Surrounding blanks are ignored and an exponent is accepted, while trailing letters make the
    // text invalid.
    QTest::newRow("blanks around") << QStringLiteral(" 7 ") << QChar('.') << true << 7.0;
    QTest::newRow("exponent") << QStringLiteral("1E3") << QChar('.') << true << 1000.0;
    QTest::newRow("letters") << QStringLiteral("12a") << QChar('.') << false << 0.0;
}

void OrgRulesTest::readReal()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> read = EditTextToReal(text, separator);
    QCOMPARE(read.has_value(), valid);
    // The value column is compared only on valid rows; the 0.0 in invalid rows is never read.
    if (valid)
        QCOMPARE(*read, value);
}

void OrgRulesTest::readInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("digits") << QStringLiteral("1234567") << true << 1234567;
    // The range is that of a signed 32-bit integer: 2147483647 passes, and one more fails instead
    // of wrapping.
    QTest::newRow("largest") << QStringLiteral("2147483647") << true << 2147483647;
    QTest::newRow("too large") << QStringLiteral("2147483648") << false << 0;
    // Unlike reading a real number, a separator makes an integer text invalid; a leading minus is
    // accepted.
    QTest::newRow("separator") << QStringLiteral("12,5") << false << 0;
    QTest::newRow("minus") << QStringLiteral("-5") << true << -5;
}

void OrgRulesTest::readInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<std::int32_t> read = EditTextToInteger(text);
    QCOMPARE(read.has_value(), valid);
    if (valid)
        QCOMPARE(*read, value);
    // Every text that EditTextToInteger rejects, the empty one included, must give the error
    // message with the text quoted as given.
    if (!valid)
        QCOMPARE(IntegerConversionError(text),
                 QStringLiteral("'%1' is not a valid integer value for Integer type").arg(text));
}

// No window is shown here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(OrgRulesTest)
#include "org_rules_test.moc"
