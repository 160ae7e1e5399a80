// The grid adapter over a result table, the row lookup by ID, the key filters of the
// data-entry edits and the pictures kept among the program's resources.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <set>
#include <tuple>

#include "server_link/sql_table.h"
#include "server_link/sql_table_lookup.h"
#include "window_driver.h"
#include "windows/platform/png_resources.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/key_filters.h"
#include "windows/widgets/limited_edit.h"

namespace {

// A table from the framework's non-expanded layout: names, then the rows' values.
std::shared_ptr<TSQLTable> MakeTable(const QStringList& names, const QList<QStringList>& rows)
{
    // Builds the same flat JSON the server sends: fieldCount, one values array with the names
    // followed by every row's cells in order, and rowCount.
    QString json = QStringLiteral("{\"fieldCount\":%1,\"values\":[").arg(names.size());
    QStringList values;
    for (const QString& n : names)
        values << QLatin1Char('"') + n + QLatin1Char('"');
    for (const QStringList& row : rows)
        for (const QString& v : row)
            values << (v == QLatin1String("null") ? v : QLatin1Char('"') + v + QLatin1Char('"'));
    json += values.join(QLatin1Char(',')) + QStringLiteral("],\"rowCount\":%1}").arg(rows.size());
    std::shared_ptr<TSQLTable> table = TSQLTable::Parse(json.toStdString());
    // qFatal ends the run at once, since every test relies on its fixture parsing.
    if (!table)
        qFatal("fixture table does not parse");
    return table;
}

// The shown texts of one column, top to bottom.
QStringList ColumnTexts(const TSQLTableToGrid& grid, int field)
{
    QStringList out;
    // Grid rows count from 1; row 0 is the title row, which CellText answers too.
    for (int row = 1; row <= grid.GridRowCount(); ++row)
        out << grid.CellText(field, row);
    return out;
}

QPoint TitleCentre(QTableView& view, int field)
{
    QHeaderView* h = view.horizontalHeader();
    // The point is in the header viewport's coordinates, which is where title clicks are sent.
    // sectionViewportPosition already allows for horizontal scrolling.
    return QPoint(h->sectionViewportPosition(field) + h->sectionSize(field) / 2, h->height() / 2);
}

} // namespace

class GridAndKeyFiltersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void modelShowsTheTableItself();
    void emptyAnswerShowsOneEmptyRow();
    void hooksGetTableRows();
    void backgroundHookPaintsWholeCell();
    void formatsAndAlignment();
    void hintOnRightClick();
    void truncatedTitleHint();
    void resizeWidths_data();
    void resizeWidths();
    void sortByTitleClick_data();
    void sortByTitleClick();
    void sortKeepsCurrentCaseAndEqualRowsInOrder();
    void newAdapterFreesOld();
    void newAdapterTakesOverTheModel();
    void typedKeysGoToTheHook();
    void rowFromID_data();
    void rowFromID();

    void keyFilters_data();
    void keyFilters();
    void isAllDigits_data();
    void isAllDigits();
    void keyFilterOnEdit_data();
    void keyFilterOnEdit();
    void pasteIntoUnfilteringEdit();
    void typingLimitHoldsForTheUserOnly_data();
    void typingLimitHoldsForTheUserOnly();

    void pngResources_data();
    void pngResources();
    void pngResourceMissing();

private:
    // init makes a fresh, shown view for each test, and cleanup drops it, so no adapter or model
    // carries over between tests.
    std::unique_ptr<QTableView> m_view;
};

void GridAndKeyFiltersTest::init()
{
    m_view = std::make_unique<QTableView>();
    m_view->resize(600, 300);
    m_view->show();
    // Waiting until the window is exposed makes grab() and mouse clicks meet a laid-out, painted
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void GridAndKeyFiltersTest::cleanup()
{
    m_view.reset();
    // keyFilters and keyFilterOnEdit change the default locale; resetting it to C keeps the
    // decimal separator predictable for later tests.
    QLocale::setDefault(QLocale::c());
}

void GridAndKeyFiltersTest::modelShowsTheTableItself()
{
    auto table = MakeTable({"id", "fam", "im"}, {{"1", "ИВАНОВ", "ПЁТР"}, {"2", "СИДОРОВ", "null"}});
    // Create attaches the adapter to the view and installs its model; From later finds the adapter
    // from the view alone.
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    // For the rest of the test, the tester checks the model's consistency on every change and
    // reports failures through QtTest.
    QAbstractItemModelTester tester(m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(&grid->Table(), table.get()); // shown, not copied
    QCOMPARE(TSQLTableToGrid::From(m_view.get()), grid);
    QAbstractItemModel* model = m_view->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("fam"));
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("ПЁТР"));
    // A null cell is shown as an empty text.
    QCOMPARE(model->data(model->index(1, 2)).toString(), QString()); // null cell
    // Titles are bold while no background hook is set; backgroundHookPaintsWholeCell shows that
    // setting one turns this off.
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), true);
    QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(m_view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // A fresh adapter makes the first row current.
    QCOMPARE(grid->CurrentRow(), 1);
}

void GridAndKeyFiltersTest::emptyAnswerShowsOneEmptyRow()
{
    auto table = MakeTable({"id", "fam"}, {});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    int backgroundCalls = 0;
    grid->SetOnDrawCellBackground([&](const TSQLTableToGrid::CellDraw&, QColor& c) {
        ++backgroundCalls;
        c = Qt::red;
    });
    // An empty answer still shows one row, so the view always has a row to select. That row maps
    // to table row 0, the title, and its cells are empty.
    QCOMPARE(m_view->model()->rowCount(), 1);
    QCOMPARE(grid->GridRowCount(), 1);
    QCOMPARE(grid->TableRow(1), 0);
    QCOMPARE(grid->CellText(1, 1), QString());
    QCOMPARE(grid->CellText(1, 0), QStringLiteral("fam"));
    // A row past the end is clamped to the last grid row, here 1.
    grid->SetCurrentRow(5);
    QCOMPARE(grid->CurrentRow(), 1);
    grid->SortByField(0, true); // nothing to sort, nothing breaks
    const QImage shot = m_view->grab().toImage();
    // The background hook is not called for the empty row, so it never reads table row 0 as data.
    QCOMPARE(backgroundCalls, 0);
    const QRect cell = m_view->visualRect(m_view->model()->index(0, 1));
    // The sampled point lies a third of a cell right of the centre, clear of any text, and must
    // not carry the hook's red.
    QVERIFY(shot.pixelColor(m_view->viewport()->mapTo(
                m_view.get(), cell.center() + QPoint(cell.width() / 3, 0))) != QColor(Qt::red));
}

void GridAndKeyFiltersTest::hooksGetTableRows()
{
    // The ids are out of order so that sorting by id moves rows: after sorting, table rows 2, 3
    // and 1 give ids 1, 2 and 3.
    auto table = MakeTable({"id", "fam"}, {{"3", "В"}, {"1", "А"}, {"2", "Б"}});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    std::set<std::tuple<const TSQLTable*, int, int>> asked;
    // The hook receives the table, the field and a table row, with 0 for the title. Returning
    // false keeps the adapter's own text; returning true replaces it with text.
    grid->OnValueText = [&](const TSQLTable* sender, int field, int row, QString& text) {
        asked.insert({sender, field, row});
        if (row != 0)
            return false;
        text = QStringLiteral("T%1").arg(field);
        return true;
    };
    QCOMPARE(grid->CellText(1, 0), QStringLiteral("T1"));
    QCOMPARE(grid->CellText(1, 2), QStringLiteral("А"));
    // Before any sort, grid rows equal table rows, so grid row 2 asked about table row 2.
    QVERIFY(asked.count({table.get(), 1, 0}));
    QVERIFY(asked.count({table.get(), 1, 2}));

    grid->SortByField(0, true); // grid rows now show table rows 2, 3, 1
    QCOMPARE(grid->TableRow(1), 2);
    QCOMPARE(grid->GridRow(1), 3);
    asked.clear();
    // After the sort, grid row 3 shows table row 1, and the hook is asked about table row 1, not
    // grid row 3.
    QCOMPARE(grid->CellText(1, 3), QStringLiteral("В"));
    QCOMPARE(asked, (std::set<std::tuple<const TSQLTable*, int, int>>{{table.get(), 1, 1}}));

    std::set<std::tuple<int, int, int, bool>> drawn;
    // CellDraw carries both numberings: gridRow for stripes and tableRow for reading data.
    // selected marks the current row.
    grid->SetOnDrawCellBackground([&](const TSQLTableToGrid::CellDraw& c, QColor&) {
        drawn.insert({c.field, c.gridRow, c.tableRow, c.selected});
    });
    grid->SetCurrentRow(2);
    m_view->grab();
    QVERIFY(drawn.count({0, 1, 2, false}));
    // Current grid row 2 shows table row 3 and is the only row drawn as selected.
    QVERIFY(drawn.count({1, 2, 3, true}));
    QVERIFY(drawn.count({0, 3, 1, false}));
}

void GridAndKeyFiltersTest::backgroundHookPaintsWholeCell()
{
    auto table = MakeTable({"id", "fam"}, {{"1", "А"}, {"2", "Б"}});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    grid->SetOnDrawCellBackground([](const TSQLTableToGrid::CellDraw& c, QColor& brush) {
        if (c.selected)
            brush = QColor(200, 50, 50);
        else if (c.gridRow % 2 == 0)
            brush = QColor(240, 240, 240);
    });
    // Once a background hook is set, the titles are no longer bold.
    QCOMPARE(m_view->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), false);
    // Resize spreads the columns over the view, so each sampled cell is wide enough to hold the
    // test point.
    grid->Resize();
    grid->SetCurrentRow(1);
    const QImage shot = m_view->grab().toImage();
    const auto colourAt = [&](int gridRow, int field) {
        const QRect cell = m_view->visualRect(m_view->model()->index(gridRow - 1, field));
        // One pixel in from the top-left corner, so the hook's colour must fill the whole cell,
        // not only the area behind the text.
        return shot.pixelColor(m_view->viewport()->mapTo(m_view.get(), cell.topLeft() + QPoint(1, 1)));
    };
    // In the selected row, the hook's colour replaces the view's highlight in every column.
    QCOMPARE(colourAt(1, 0), QColor(200, 50, 50)); // selected: the hook's colour, not the highlight
    QCOMPARE(colourAt(1, 1), QColor(200, 50, 50));
    // Grid row 2 is even, so the hook's stripe grey covers it.
    QCOMPARE(colourAt(2, 1), QColor(240, 240, 240));
}

void GridAndKeyFiltersTest::formatsAndAlignment()
{
    auto table = MakeTable(
        {"id", "pol", "DateNapad", "dateizvl", "datevakzin", "dr", "note"},
        {{"1", "М", "2022-05-03", "2022-05-03T09:07:00", "2021-12-31T10:00:05", "1999-05-14", "2022-05-03"},
         {"2", "Ж", "", "нет даты", "", "", "не дата"}});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    // Alignment set per field reaches the model through Qt::TextAlignmentRole.
    grid->SetAlign(1, TAlignment::alCenter);
    // In these formats, mm after dd is the month and mm after hh is the minutes, as the expected
    // 03.05.2022 09:07 shows.
    grid->SetCustomFormat(2, QStringLiteral("dd.mm.yyyy"));
    grid->SetCustomFormat(3, QStringLiteral("dd.mm.yyyy hh:mm"));
    // The field name matches regardless of case. A date-time type without a custom format shows
    // seconds, as in 31.12.2021 10:00:05.
    grid->SetFieldType("DATEVAKZIN", TSQLFieldType::sftDateTime, 5);
    grid->SetFieldType("nosuchcolumn", TSQLFieldType::sftInteger, 0); // ignored
    QCOMPARE(grid->CellText(2, 1), QStringLiteral("03.05.2022"));
    QCOMPARE(grid->CellText(3, 1), QStringLiteral("03.05.2022 09:07"));
    QCOMPARE(grid->CellText(4, 1), QStringLiteral("31.12.2021 10:00:05"));
    // An empty cell in a formatted date column stays empty.
    QCOMPARE(grid->CellText(2, 2), QString());
    QCOMPARE(grid->CellText(3, 2), QStringLiteral("нет даты")); // no date: shown as it stands
    // A column whose cells are all dates is a date column without a format of its
    // own; one with a text among its dates is a text column.
    QCOMPARE(grid->CellText(5, 1), QStringLiteral("14.05.1999"));
    QCOMPARE(grid->CellText(5, 2), QString());
    QCOMPARE(grid->CellText(6, 1), QStringLiteral("2022-05-03"));
    const auto align = m_view->model()->data(m_view->model()->index(0, 1), Qt::TextAlignmentRole);
    // Only the horizontal part of the alignment is compared.
    QCOMPARE(align.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void GridAndKeyFiltersTest::hintOnRightClick()
{
    auto table = MakeTable({"id", "fam"}, {{"1", "ИВАНОВ"}});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    QList<int> rows;
    // The hint hook receives the table row under the click, with 0 for a title.
    grid->OnHintText = [&](const TSQLTable*, int, int row, QString& text) {
        rows << row;
        text = QStringLiteral("подсказка %1").arg(row);
        return true;
    };
    const QRect cell = m_view->visualRect(m_view->model()->index(0, 1));
    // A right click on a cell asks for a hint, and so does the middle click on a title below.
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, cell.center());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, cell.center()); // a plain click asks nothing
    QTest::mouseClick(m_view->horizontalHeader()->viewport(), Qt::MiddleButton, {}, TitleCentre(*m_view, 1));
    QCOMPARE(rows, (QList<int>{1, 0}));
    // The tooltip shows the text of the most recent hint.
    QCOMPARE(QToolTip::text(), QStringLiteral("подсказка 0"));
}

void GridAndKeyFiltersTest::truncatedTitleHint()
{
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), MakeTable({"id", "lab"}, {{"1", "Н"}}));
    // Titles come from OnValueText for row 0, so a hook can replace the column names.
    grid->OnValueText = [](const TSQLTable*, int field, int row, QString& text) {
        if (row != 0)
            return false;
        text = field == 0 ? QStringLiteral("№") : QStringLiteral("Лабораторное исследование");
        return true;
    };
    // The "№" title fits in 200 pixels; the long title cannot fit in 30.
    m_view->horizontalHeader()->resizeSection(0, 200);
    m_view->horizontalHeader()->resizeSection(1, 30);
    const auto hint = [&](int field) {
        return m_view->model()->headerData(field, Qt::Horizontal, Qt::ToolTipRole);
    };
    // A title cut off by its section is offered whole as the header's tooltip.
    QCOMPARE(hint(1).toString(), QStringLiteral("Лабораторное исследование"));
    QVERIFY(!hint(0).isValid()); // it fits
    // The flag switches the tooltip for cut-off titles off entirely.
    grid->FieldTitleTruncatedNotShownAsHint = true;
    QVERIFY(!hint(1).isValid());
}

void GridAndKeyFiltersTest::resizeWidths_data()
{
    // Each row gives the table's rows, an optional size forced on column "c", and the expected
    // weight of each column.
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<int>("forcedSize"); // for column "c", -1 none
    QTest::addColumn<QList<double>>("weights");

    const QList<QStringList> rows = {{"1", "АБ", "АБВГДЕ"}, {"22", "АБВГ", "АБ"}};
    // Weights are mean cell lengths in characters. "1" and "22" give 1.5, "АБ" and "АБВГ" give 3,
    // "АБВГДЕ" and "АБ" give 4. While there are rows, titles do not count, so "bbb" does not raise
    // column b.
    QTest::newRow("mean lengths") << rows << -1 << QList<double>{1.5, 3, 4};
    // A forced size replaces the measured weight, and size 0 hides the column.
    QTest::newRow("forced size") << rows << 7 << QList<double>{1.5, 3, 7};
    QTest::newRow("size 0 hides") << rows << 0 << QList<double>{1.5, 3, 0};
    // An empty or null cell still counts as length 1, so a column collapses to zero only when
    // forced.
    QTest::newRow("empty cells keep a sliver")
        << QList<QStringList>{{"1", "", "null"}} << -1 << QList<double>{1, 1, 1};
    // without rows the titles decide, forced sizes included
    QTest::newRow("no rows") << QList<QStringList>{} << 0 << QList<double>{1, 3, 1};
    // a long table is measured along its whole length, not by its first rows
    QList<QStringList> halves;
    for (int i = 0; i < 5000; ++i)
        halves << QStringList{"1", "АБ", i < 2500 ? "А" : "АБВГДЕЖЗИ"};
    QTest::newRow("long table, halves differ") << halves << -1 << QList<double>{1, 2, 5};
}

void GridAndKeyFiltersTest::resizeWidths()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, forcedSize);
    QFETCH(QList<double>, weights);
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), MakeTable({"a", "bbb", "c"}, rows));
    // "C" matches column "c" regardless of case.
    if (forcedSize >= 0)
        grid->SetFieldType("C", TSQLFieldType::sftUTF8Text, forcedSize);
    grid->Resize();
    double sum = 0;
    for (int f = 0; f < 3; ++f) {
        QCOMPARE(grid->ColumnWeight(f), weights[f]);
        sum += weights[f];
    }
    const int width = m_view->viewport()->width();
    int total = 0;
    for (int f = 0; f < 3; ++f) {
        const int size = m_view->horizontalHeader()->sectionSize(f);
        // Each section must lie within 2 pixels of its share. With weights 1.5, 3 and 4 and a
        // 595-pixel viewport, column a would get 595 × 1.5 / 8.5 = 105.
        QVERIFY2(std::abs(size - width * weights[f] / sum) <= 2,
                 qPrintable(QStringLiteral("column %1: %2 of %3").arg(f).arg(size).arg(width)));
        if (weights[f] == 0)
            QCOMPARE(size, 0);
        total += size;
    }
    // Rounding leftovers are placed so the sections add up to the viewport width exactly.
    QCOMPARE(total, width); // the columns fill the client width exactly
}

void GridAndKeyFiltersTest::sortByTitleClick_data()
{
    QTest::addColumn<QStringList>("cells");
    // A type forced on column "v" before sorting, or -1 to let the adapter judge from the cells.
    QTest::addColumn<int>("forcedType");        // -1 guessed
    QTest::addColumn<QStringList>("ascending"); // as shown
    QTest::addColumn<QStringList>("shown");     // the cells as shown; empty: as they stand

    // Guessed integers sort by value, and the empty cell sorts first.
    QTest::newRow("integers by value") << QStringList{"10", "2", "-3", "", "1"} << -1
                                       << QStringList{"", "-3", "1", "2", "10"} << QStringList{};
    QTest::newRow("numbers by value") << QStringList{"10.5", "2", "-3.25", "2.5"} << -1
                                      << QStringList{"-3.25", "2", "2.5", "10.5"} << QStringList{};
    // With integers forced, cells still compare by numeric value, so 2.5 falls between -1 and 3.
    // "abc" is no number and sorts before all numbers.
    QTest::newRow("integers forced, with a fraction among them")
        << QStringList{"5", "2.5", "-1", "abc", "3"} << int(TSQLFieldType::sftInteger)
        << QStringList{"abc", "-1", "2.5", "3", "5"} << QStringList{};
    // "nan" is treated like a non-number and sorts first. The two nan rows keep their table order,
    // also when reversed below.
    QTest::newRow("nan is no number")
        << QStringList{"1.5", "nan", "-2", "nan"} << int(TSQLFieldType::sftFloat)
        << QStringList{"nan", "nan", "-2", "1.5"} << QStringList{};
    // Forced text compares character by character, so "10" comes before "2".
    QTest::newRow("digits forced as text") << QStringList{"10", "2", "1"} << int(TSQLFieldType::sftUTF8Text)
                                           << QStringList{"1", "10", "2"} << QStringList{};
    // Texts sort alphabetically regardless of case, with Ё between Е and Ж. "ЕЛЬ" and "Ель"
    // compare equal and keep their table order.
    QTest::newRow("texts, case and Ё in alphabet order")
        << QStringList{"ЖУК", "ЁЖИК", "ЕЛЬ", "борис", "АИСТ", "Ель"} << -1
        << QStringList{"АИСТ", "борис", "ЕЛЬ", "Ель", "ЁЖИК", "ЖУК"} << QStringList{};
    // One non-numeric cell makes the whole column text, so digit strings sort as characters, ahead
    // of letters.
    QTest::newRow("digits and words are texts")
        << QStringList{"Б", "10", "2", "А"} << -1 << QStringList{"10", "2", "А", "Б"} << QStringList{};
    // ISO dates are shown as dd.mm.yyyy, plus hh:mm:ss when a time is present. They sort by date
    // and time, with the empty cell first.
    QTest::newRow("ISO dates by date")
        << QStringList{"2022-05-03", "2021-12-31T23:00:00", "", "2022-05-03T08:00:00"} << -1
        << QStringList{"", "31.12.2021 23:00:00", "03.05.2022", "03.05.2022 08:00:00"}
        << QStringList{"03.05.2022", "31.12.2021 23:00:00", "", "03.05.2022 08:00:00"};
}

void GridAndKeyFiltersTest::sortByTitleClick()
{
    QFETCH(QStringList, cells);
    QFETCH(int, forcedType);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, shown);
    QList<QStringList> rows;
    for (int i = 0; i < cells.size(); ++i)
        rows << QStringList{QString::number(i + 1), cells[i]};
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), MakeTable({"id", "v"}, rows));
    if (forcedType >= 0)
        grid->SetFieldType("v", static_cast<TSQLFieldType>(forcedType));
    QAbstractItemModelTester tester(m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The first click on a title sorts ascending and sets the header's indicator to match.
    QTest::mouseClick(m_view->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCentre(*m_view, 1));
    QCOMPARE(ColumnTexts(*grid, 1), ascending);
    QCOMPARE(m_view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(m_view->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCentre(*m_view, 1));
    // A second click on the same title reverses the ascending order.
    QStringList descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(ColumnTexts(*grid, 1), descending);
    QCOMPARE(grid->SortedAscending(), false);
    // another column starts ascending again: back to the table's order by id
    QTest::mouseClick(m_view->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCentre(*m_view, 0));
    // The cells come back in table order, shown formatted where the column is a date column.
    QCOMPARE(ColumnTexts(*grid, 1), shown.isEmpty() ? cells : shown);
}

void GridAndKeyFiltersTest::sortKeepsCurrentCaseAndEqualRowsInOrder()
{
    // With the names Б, А, Б, А, В under ids 1 to 5, equal names reveal whether a sort keeps table
    // order.
    auto table = MakeTable({"id", "fam"}, {{"1", "Б"}, {"2", "А"}, {"3", "Б"}, {"4", "А"}, {"5", "В"}});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    grid->SetCurrentRow(5); // the case with id 5
    // Ascending gives А(2), А(4), Б(1), Б(3), В(5). The current case, id 5, stays current and ends
    // on grid row 5.
    grid->SortByField(1, true);
    QCOMPARE(ColumnTexts(*grid, 0), (QStringList{"2", "4", "1", "3", "5"}));
    QCOMPARE(grid->CurrentRow(), 5);
    grid->SetCurrentRow(3); // id 1
    // Descending gives В(5), Б(1), Б(3), А(2), А(4). The current case, id 1, moves to grid row 2.
    grid->SortByField(1, false);
    QCOMPARE(ColumnTexts(*grid, 0), (QStringList{"5", "1", "3", "2", "4"})); // equal names keep table order
    QCOMPARE(grid->CurrentRow(), 2);
    QCOMPARE(grid->CellText(0, grid->CurrentRow()), QStringLiteral("1"));
    // The selection follows the case: exactly one row is selected, at model row 1, which is grid
    // row 2 counted from 1.
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(m_view->selectionModel()->selectedRows().first().row(), 1);
    QCOMPARE(grid->CurrentTableRow(), 1);

    // a case found by its ID lands on the grid row that now shows it; an ID the list
    // lacks goes to the grid's last row, whichever table row lies there
    QCOMPARE(grid->GridRowFromID(4), 5);
    QCOMPARE(grid->GridRowFromID(5), 1);
    QCOMPARE(grid->GridRowFromID(99), 5);
    // With an empty answer, the single empty row is also the last row, so any ID lands on 1.
    QCOMPARE(TSQLTableToGrid::Create(m_view.get(), MakeTable({"id"}, {}))->GridRowFromID(1), 1);
}

void GridAndKeyFiltersTest::newAdapterFreesOld()
{
    auto first = MakeTable({"id"}, {{"1"}});
    std::weak_ptr<TSQLTable> firstWatch = first;
    // A QPointer lets the test see when the old adapter is destroyed.
    QPointer<TSQLTableToGrid> old = TSQLTableToGrid::Create(m_view.get(), std::move(first));

    // no table: refused, the grid keeps what it shows
    QVERIFY_THROWS_EXCEPTION(EGridAdapter, TSQLTableToGrid::Create(m_view.get(), nullptr));
    QVERIFY(old);
    QCOMPARE(TSQLTableToGrid::From(m_view.get()), old.data());
    QVERIFY(!firstWatch.expired());

    auto second = MakeTable({"id"}, {{"1"}, {"2"}});
    TSQLTableToGrid* now = TSQLTableToGrid::Create(m_view.get(), second);
    // Creating a new adapter destroys the previous one at once.
    QVERIFY(!old);
    QVERIFY(firstWatch.expired()); // the old adapter took its table along
    QCOMPARE(TSQLTableToGrid::From(m_view.get()), now);
    QCOMPARE(m_view->model()->rowCount(), 2);
    m_view->grab(); // paints with the new adapter's model and drawing

    // a table another holder keeps (ListTable) outlives the adapter
    std::weak_ptr<TSQLTable> secondWatch = second;
    TSQLTableToGrid::Create(m_view.get(), MakeTable({"id"}, {}));
    QVERIFY(!secondWatch.expired());
    // The table is freed only once its last outside holder lets go.
    second.reset();
    QVERIFY(secondWatch.expired());
}

void GridAndKeyFiltersTest::newAdapterTakesOverTheModel()
{
    TSQLTableToGrid* old = TSQLTableToGrid::Create(
        m_view.get(), MakeTable({"id", "fam"}, {{"1", "Б"}, {"2", "А"}, {"3", "В"}}));
    // The old adapter leaves a descending sort and current row 3 behind.
    old->SortByField(1, false);
    old->SetCurrentRow(3);
    QAbstractItemModel* model = m_view->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    TSQLTableToGrid* now = TSQLTableToGrid::Create(m_view.get(),
                                                   MakeTable({"id", "fam"}, {{"7", "Я"}, {"8", "Ю"}}));
    // The new adapter reuses the view's model object and resets it exactly once, so anything bound
    // to that model stays valid.
    QCOMPARE(m_view->model(), model);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(TSQLTableToGrid::From(m_view.get()), now);
    QCOMPARE(model->rowCount(), 2);
    // the new table in its own order: the old adapter's sort does not carry over
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("Я"));
    QCOMPARE(ColumnTexts(*now, 1), (QStringList{"Я", "Ю"}));
    // -1 means no sorted field; the new adapter starts unsorted, with row 1 current.
    QCOMPARE(now->SortedField(), -1);
    QCOMPARE(now->CurrentRow(), 1);
    // This paint must go through the new adapter's drawing.
    m_view->grab();

    // the next title click sorts the new table
    QTest::mouseClick(m_view->horizontalHeader()->viewport(), Qt::LeftButton, {}, TitleCentre(*m_view, 1));
    // Ascending by fam puts Ю before Я.
    QCOMPARE(ColumnTexts(*now, 1), (QStringList{"Ю", "Я"}));
}

void GridAndKeyFiltersTest::typedKeysGoToTheHook()
{
    auto table = MakeTable({"fam"}, {{"АНДРЕЕВ"}, {"БОРИСОВ"}, {"ВАСИЛЬЕВ"}});
    TSQLTableToGrid* grid = TSQLTableToGrid::Create(m_view.get(), table);
    m_view->setFocus();
    // TypeText comes from the test driver. With no OnKeyPress hook, the view's keyboard search
    // moves to row 3.
    TypeText(m_view.get(), QStringLiteral("В")); // the view's own search finds the row
    QCOMPARE(grid->CurrentRow(), 3);

    QString keys;
    // Once a hook is set, typed characters go to the hook instead of the view's search.
    grid->OnKeyPress = [&](QChar key) { keys += key; };
    grid->SetCurrentRow(1);
    TypeText(m_view.get(), QStringLiteral("Б\x1b"));
    // Esc (0x1b) reaches the hook too, not only letters.
    QCOMPARE(keys, QStringLiteral("Б\x1b"));
    QCOMPARE(grid->CurrentRow(), 1);      // the view searched nothing
    PressKey(m_view.get(), Qt::Key_Down); // moving keys still move
    QCOMPARE(grid->CurrentRow(), 2);
}

void GridAndKeyFiltersTest::rowFromID_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("minusOne");
    QTest::addColumn<int>("row");

    // Two rows share ID 15 and one ID is null, to cover duplicates and nulls.
    const QList<QStringList> rows = {{"7", "А"}, {"15", "Б"}, {"15", "В"}, {"null", "Г"}};
    QTest::newRow("found") << rows << qint64(7) << false << 1;
    // The first row with a matching ID wins.
    QTest::newRow("first of two") << rows << qint64(15) << false << 2;
    // An absent ID gives the last row, unless minusOne asks for -1.
    QTest::newRow("absent: last row") << rows << qint64(99) << false << 4;
    QTest::newRow("absent: -1 when asked") << rows << qint64(99) << true << -1;
    // A null ID cell matches no ID, not even 0.
    QTest::newRow("null id matches nothing") << rows << qint64(0) << true << -1;
    // With no rows, the last-row fallback gives 0.
    QTest::newRow("no rows") << QList<QStringList>{} << qint64(1) << false << 0;
}

void GridAndKeyFiltersTest::rowFromID()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(qint64, id);
    QFETCH(bool, minusOne);
    QFETCH(int, row);
    const auto table = MakeTable({"ID", "fam"}, rows);
    // RowFromID counts table rows from 1 and looks in the column named ID.
    QCOMPARE(RowFromID(table.get(), id, minusOne), row);
    // A null table gives -1.
    QCOMPARE(RowFromID(nullptr, id), -1);
    const auto noIdColumn = MakeTable({"num", "fam"}, rows);
    // Without an ID column nothing matches, so the last-row fallback equals the row count.
    QCOMPARE(RowFromID(noIdColumn.get(), id), static_cast<int>(rows.size()));
}

// ---- key filters ----------------------------------------------------------------

void GridAndKeyFiltersTest::keyFilters_data()
{
    // filter picks the function and its flags; each filter changes key in place.
    QTest::addColumn<QString>("filter"); // digits, number, number-, integer, name
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QChar>("result"); // null: rejected

    const QChar no(0);
    // The control characters backspace, enter and escape.
    const QChar bs(0x08), enter(0x0D), esc(0x1B);
    // digits: record numbers
    QTest::newRow("digits # into empty") << "digits"
                                         << "C"
                                         << "" << QChar(u'#') << QChar(u'#');
    // "#" and "№" are accepted only into an empty text, so they can only come first.
    QTest::newRow("digits # after a digit") << "digits"
                                            << "C"
                                            << "1" << QChar(u'#') << no;
    QTest::newRow("digits № after a digit") << "digits"
                                            << "C"
                                            << "1" << QChar(0x2116) << no;
    // After a leading №, digits pass.
    QTest::newRow("digits 5 after №") << "digits"
                                      << "C"
                                      << "№" << QChar(u'5') << QChar(u'5');
    QTest::newRow("digits letter") << "digits"
                                   << "C"
                                   << "" << QChar(u'a') << no;
    QTest::newRow("digits Cyrillic letter") << "digits"
                                            << "C"
                                            << "12" << QChar(0x0430) << no;
    // Backspace and enter pass unchanged; escape, on the row below, is cleared.
    QTest::newRow("digits backspace") << "digits"
                                      << "C"
                                      << "12" << bs << bs;
    QTest::newRow("digits enter") << "digits"
                                  << "C"
                                  << "12" << enter << enter;
    QTest::newRow("digits esc") << "digits"
                                << "C"
                                << "12" << esc << no;
    // number with a decimal separator, Russian locale (",")
    QTest::newRow("ru . becomes ,") << "number"
                                    << "ru_RU"
                                    << "12" << QChar(u'.') << QChar(u',');
    // Ю and Б, upper or lower case, turn into the locale's separator, just as "." and "," do.
    QTest::newRow("ru Ю becomes ,") << "number"
                                    << "ru_RU"
                                    << "12" << QChar(0x042E) << QChar(u',');
    QTest::newRow("ru lower б becomes ,") << "number"
                                          << "ru_RU"
                                          << "12" << QChar(0x0431) << QChar(u',');
    // A second separator is cleared.
    QTest::newRow("ru second separator") << "number"
                                         << "ru_RU"
                                         << "12,5" << QChar(u'.') << no;
    QTest::newRow("ru 7 into 12,5") << "number"
                                    << "ru_RU"
                                    << "12,5" << QChar(u'7') << QChar(u'7');
    // At most two digits may follow the separator, so a third is cleared.
    QTest::newRow("ru 1 into 12,55") << "number"
                                     << "ru_RU"
                                     << "12,55" << QChar(u'1') << no;
    QTest::newRow("ru separator into empty") << "number"
                                             << "ru_RU"
                                             << "" << QChar(u',') << QChar(u',');
    // Without the minus flag, "-" is cleared.
    QTest::newRow("ru - not allowed") << "number"
                                      << "ru_RU"
                                      << "" << QChar(u'-') << no;
    QTest::newRow("ru letter") << "number"
                               << "ru_RU"
                               << "1" << QChar(0x0430) << no;
    // English locale (".")
    QTest::newRow("en , becomes .") << "number"
                                    << "en_US"
                                    << "3" << QChar(u',') << QChar(u'.');
    QTest::newRow("en Б becomes .") << "number"
                                    << "en_US"
                                    << "3" << QChar(0x0411) << QChar(u'.');
    QTest::newRow("en second separator") << "number"
                                         << "en_US"
                                         << "3.1" << QChar(u',') << no;
    QTest::newRow("en digit after 3.14") << "number"
                                         << "en_US"
                                         << "3.14" << QChar(u'9') << no;
    // a text with the other locale's separator holds no separator of this one
    QTest::newRow("en digit after 3,14") << "number"
                                         << "en_US"
                                         << "3,14" << QChar(u'9') << QChar(u'9');
    // integers: no separator, no minus
    QTest::newRow("integer ,") << "integer"
                               << "ru_RU"
                               << "" << QChar(u',') << no;
    QTest::newRow("integer .") << "integer"
                               << "ru_RU"
                               << "1" << QChar(u'.') << no;
    QTest::newRow("integer Б") << "integer"
                               << "ru_RU"
                               << "1" << QChar(0x0411) << no;
    QTest::newRow("integer Ю") << "integer"
                               << "ru_RU"
                               << "1" << QChar(0x042E) << no;
    // A separator already in the text does not stop the integer filter from taking digits; it only
    // refuses typed separators.
    QTest::newRow("integer digit after a pasted ,") << "integer"
                                                    << "ru_RU"
                                                    << "1,55" << QChar(u'9') << QChar(u'9');
    QTest::newRow("integer backspace") << "integer"
                                       << "ru_RU"
                                       << "1" << bs << bs;
    QTest::newRow("integer -") << "integer"
                               << "ru_RU"
                               << "" << QChar(u'-') << no;
    // minus allowed
    QTest::newRow("minus into empty") << "number-"
                                      << "ru_RU"
                                      << "" << QChar(u'-') << QChar(u'-');
    // With the minus flag, "-" is accepted only into an empty text.
    QTest::newRow("minus into 5") << "number-"
                                  << "ru_RU"
                                  << "5" << QChar(u'-') << no;
    QTest::newRow("minus into -") << "number-"
                                  << "ru_RU"
                                  << "-" << QChar(u'-') << no;
    // names
    QTest::newRow("name и") << "name"
                            << "C"
                            << "" << QChar(0x0438) << QChar(0x0418);
    // Lower-case Cyrillic letters, ё included, become upper case.
    QTest::newRow("name ё") << "name"
                            << "C"
                            << "" << QChar(0x0451) << QChar(0x0401);
    QTest::newRow("name Я") << "name"
                            << "C"
                            << "" << QChar(0x042F) << QChar(0x042F);
    // Latin letters, and Cyrillic letters outside the Russian alphabet such as і, are cleared.
    QTest::newRow("name Latin w") << "name"
                                  << "C"
                                  << "" << QChar(u'w') << no;
    QTest::newRow("name Latin W") << "name"
                                  << "C"
                                  << "" << QChar(u'W') << no;
    QTest::newRow("name Ukrainian і") << "name"
                                      << "C"
                                      << "" << QChar(0x0456) << no;
    // Hyphen, blank, plus and digits pass in names; a full stop does not.
    QTest::newRow("name -") << "name"
                            << "C"
                            << "" << QChar(u'-') << QChar(u'-');
    QTest::newRow("name blank") << "name"
                                << "C"
                                << "" << QChar(u' ') << QChar(u' ');
    QTest::newRow("name +") << "name"
                            << "C"
                            << "" << QChar(u'+') << QChar(u'+');
    QTest::newRow("name 7") << "name"
                            << "C"
                            << "" << QChar(u'7') << QChar(u'7');
    QTest::newRow("name .") << "name"
                            << "C"
                            << "" << QChar(u'.') << no;
    QTest::newRow("name enter") << "name"
                                << "C"
                                << "" << enter << enter;
}

void GridAndKeyFiltersTest::keyFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QChar, key);
    QFETCH(QChar, result);
    // The default locale decides which separator NumberKeyFilter uses; cleanup restores C.
    QLocale::setDefault(QLocale(locale));
    // NumberKeyFilter's first flag allows a decimal separator and its second a minus, as the
    // filter names "number", "number-" and "integer" show.
    if (filter == QLatin1String("digits"))
        DigitsKeyFilter(key, text);
    else if (filter == QLatin1String("number"))
        NumberKeyFilter(key, text, true, false);
    else if (filter == QLatin1String("number-"))
        NumberKeyFilter(key, text, true, true);
    else if (filter == QLatin1String("integer"))
        NumberKeyFilter(key, text, false, false);
    else
        NameKeyFilter(key);
    QCOMPARE(key, result);
}

void GridAndKeyFiltersTest::isAllDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digits");
    // Empty text counts as all digits.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("0123") << QStringLiteral("0123") << true;
    QTest::newRow("ends in a letter") << QStringLiteral("12a") << false;
    QTest::newRow("blank") << QStringLiteral("1 2") << false;
    // The check uses the Unicode decimal-digit class Nd. Superscript two is not in it,
    // Arabic-Indic digits are, and a digit beyond 16 bits, stored as a surrogate pair, is read as
    // one character.
    QTest::newRow("superscript two is no Nd") << QStringLiteral("1²") << false;
    QTest::newRow("Arabic-Indic digits are Nd") << QStringLiteral("١٢") << true;
    QTest::newRow("mathematical digit beyond 16 bits") << QString::fromUcs4(U"1\U0001D7CE") << true;
    QTest::newRow("minus") << QStringLiteral("-5") << false;
}

void GridAndKeyFiltersTest::isAllDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, digits);
    QCOMPARE(IsAllDigits(text), digits);
}

void GridAndKeyFiltersTest::keyFilterOnEdit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Each typed key is filtered against the edit's current text. In "12ю5б7", ю becomes ",", and
    // б is cleared as a second separator, giving "12,57".
    QTest::newRow("amount, Russian layout keys") << "amount"
                                                 << "12ю5б7"
                                                 << "12,57";
    // In "1.234", the 4 is cleared as a third decimal.
    QTest::newRow("amount, two decimals at most") << "amount"
                                                  << "1.234"
                                                  << "1,23";
    // For counts, the comma, the minus and x are cleared, leaving "152".
    QTest::newRow("count") << "count"
                           << "1,5-x2"
                           << "152";
    QTest::newRow("name") << "name"
                          << "петров-w иван"
                          << "ПЕТРОВ- ИВАН";
}

void GridAndKeyFiltersTest::keyFilterOnEdit()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Russian locale, so the separator is ",", as the expected texts show.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QLineEdit edit;
    edit.show();
    // InstallKeyFilter hooks the edit so that each character passes the filter along with the
    // edit's current text.
    if (kind == QLatin1String("amount"))
        InstallKeyFilter(&edit, [](QChar& k, const QString& t) { NumberKeyFilter(k, t, true, false); });
    else if (kind == QLatin1String("count"))
        InstallKeyFilter(&edit, [](QChar& k, const QString& t) { NumberKeyFilter(k, t, false, false); });
    else
        InstallKeyFilter(&edit, [](QChar& k, const QString&) { NameKeyFilter(k); });
    TypeText(&edit, typed);
    QCOMPARE(edit.text(), shown);
    PressKey(&edit, Qt::Key_Backspace); // control keys keep their meaning
    QCOMPARE(edit.text(), shown.chopped(1));
    // Each kind refuses at least one character of this text, and the paste then leaves the text
    // exactly as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("x-1,ы"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier); // no way around the filter
    QCOMPARE(edit.text(), shown.chopped(1));
}

void GridAndKeyFiltersTest::pasteIntoUnfilteringEdit()
{
    QLineEdit edit;
    edit.show();
    // With a filter that changes nothing, a paste goes in whole, so the paste path itself drops no
    // characters.
    InstallKeyFilter(&edit, [](QChar&, const QString&) {}); // lets every character pass
    QGuiApplication::clipboard()->setText(QStringLiteral("#15"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), QStringLiteral("#15"));
}

void GridAndKeyFiltersTest::typingLimitHoldsForTheUserOnly_data()
{
    QTest::addColumn<QString>("shown"); // set by the program
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("selected");  // characters selected after the cursor
    QTest::addColumn<QString>("input"); // typed, or pasted when it starts with "paste:"
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursorAfter");
    // With a limit of 5, typing stops at five characters: "АБВ" plus ГДЕЖ keeps only Г and Д.
    QTest::newRow("typed up to the limit") << "АБВ" << 3 << 0 << "ГДЕЖ"
                                           << "АБВГД" << 5;
    QTest::newRow("typed in the middle") << "АБВГ" << 1 << 0 << "ЯЮ"
                                         << "АЯБВГ" << 2;
    // setText stores any length, but typing into a text already over the limit adds nothing.
    QTest::newRow("a longer stored text is kept") << "АБВГДЕЖЗ" << 8 << 0 << "И"
                                                  << "АБВГДЕЖЗ" << 8;
    QTest::newRow("kept, typing in its middle") << "АБВГДЕЖЗ" << 2 << 0 << "И"
                                                << "АБВГДЕЖЗ" << 2;
    // Typing over the selected ВГД replaces it with И. The result has six characters, still over
    // the limit, so Й, К and Л are refused.
    QTest::newRow("over a selection, then no more") << "АБВГДЕЖЗ" << 2 << 3 << "ИЙКЛ"
                                                    << "АБИЕЖЗ" << 3;
    // A paste takes only as many characters as fit. "АБ" has room for 3, so "123" goes in at
    // position 1 and the cursor ends at 4.
    QTest::newRow("a paste is cut to the room") << "АБ" << 1 << 0 << "paste:12345"
                                                << "А123Б" << 4;
    QTest::newRow("a paste into a longer text") << "АБВГДЕЖЗ" << 8 << 0 << "paste:12"
                                                << "АБВГДЕЖЗ" << 8;
}

void GridAndKeyFiltersTest::typingLimitHoldsForTheUserOnly()
{
    QFETCH(QString, shown);
    QFETCH(int, cursor);
    QFETCH(int, selected);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(int, cursorAfter);
    LimitedEdit edit;
    // The limit binds typing and pasting; setText below is not cut.
    edit.setTypingLimit(5);
    edit.show();
    edit.setText(shown);
    QCOMPARE(edit.text(), shown); // whole, however long
    edit.setFocus();
    edit.setSelection(cursor, selected);
    // With nothing selected, the cursor is placed on its own at the given position.
    if (selected == 0)
        edit.setCursorPosition(cursor);
    if (input.startsWith(QStringLiteral("paste:"))) {
        QGuiApplication::clipboard()->setText(input.mid(6));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        for (const QChar c : input)
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(edit.text(), result);
    QCOMPARE(edit.cursorPosition(), cursorAfter);
}

// ---- pictures ---------------------------------------------------------------------

void GridAndKeyFiltersTest::pngResources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("opaque"); // a pixel inside the picture, (-1,-1) none
    QTest::addColumn<QColor>("colour");
    // Names match regardless of case, as the capitalised rows show.
    QTest::newRow("menu_tr") << "menu_tr" << QSize(18, 10) << QPoint(0, 9) << QColor(128, 128, 128);
    QTest::newRow("capitals") << "MENU_TR" << QSize(18, 10) << QPoint(8, 1) << QColor(128, 128, 128);
    QTest::newRow("sort_up") << "Sort_Up" << QSize(16, 16) << QPoint(8, 10) << QColor(0, 0, 0);
    QTest::newRow("sort_down") << "sort_down" << QSize(16, 16) << QPoint(1, 5) << QColor(32, 32, 32);
    // sort_none is fully transparent, so it has no opaque pixel to check.
    QTest::newRow("sort_none") << "SORT_NONE" << QSize(16, 16) << QPoint(-1, -1) << QColor();
}

void GridAndKeyFiltersTest::pngResources()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QPoint, opaque);
    QFETCH(QColor, colour);
    const QImage image = LoadPngResource(name);
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // a corner is always transparent
    if (opaque.x() >= 0) {
        QCOMPARE(image.pixelColor(opaque), colour);
    } else {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }
    const std::unique_ptr<QIODevice> stream = GetResourceStream(name);
    // GetResourceStream yields the raw file, which begins with the PNG signature.
    QVERIFY(stream->readAll().startsWith("\x89PNG"));
}

void GridAndKeyFiltersTest::pngResourceMissing()
{
    // An unknown name, an empty name and a path-like name all throw EResNotFound instead of
    // returning an image.
    QVERIFY_THROWS_EXCEPTION(EResNotFound, GetResourceStream(QStringLiteral("sort_sideways")));
    QVERIFY_THROWS_EXCEPTION(EResNotFound, LoadPngResource(QString()));
    QVERIFY_THROWS_EXCEPTION(EResNotFound, LoadPngResource(QStringLiteral("../resources/windows")));
}

TRIMELON_QTEST_MAIN(GridAndKeyFiltersTest)
#include "grid_and_key_filters_test.moc"
