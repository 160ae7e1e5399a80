// The case list page against the development server, on a fresh window per case:
// the statements on the wire for each year, filter and order; the cursor after
// reloads; a failed reload; titles, widths and colours; the record search by
// typing (kinds, words, blanks, "+", signs, Enter and Esc); the keys the search box
// takes; the sort drop-down's states; the side menu and the title bar's page state.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/constants.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "tests/support/dev_server.h"
#include "tests/support/recording_transport.h"
#include "tests/support/scratch_folder.h"
#include "window_driver.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/menu_sort.h"
#include "windows/main/panel_header.h"
#include "windows/main/side_menu.h"
#include "windows/main/startup.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_colors.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/settings_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/message_boxes.h"
#include "windows/platform/png_resources.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"

using trimelon::testing::DevServer;
using trimelon::testing::RecordingTransport;

namespace {

const std::string Year2022 = " WHERE r.Created >> 6+6+5+5+4 & 4095  = 2022";

CaseListPage* ListPage() { return frmMain->caseListPage(); }
TSQLTableToGrid* Grid() { return TSQLTableToGrid::From(ListPage()->dgList()); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The image a button shows, for comparing glyphs.
QImage Glyph(const QToolButton* button)
{
    return button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage Picture(const char* name)
{
    return LoadPngResource(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32);
}

void SelectYear(const QString& year)
{
    QComboBox* years = frmMain->settingsPage()->cbbCurrentYear();
    years->setCurrentIndex(years->findText(year));
}

// One typed character as the keyboard gives it: press and release on the focus widget.
void TypeChar(QChar c)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    QTest::sendKeyEvent(QTest::KeyAction::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    target = QApplication::focusWidget();
    QTest::sendKeyEvent(QTest::KeyAction::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A key without text (Enter, Esc, Backspace) pressed and released where a keyboard
// sends them: each to the widget that has the focus at that moment.
void PressKeyOnFocus(int key)
{
    QTest::sendKeyEvent(QTest::KeyAction::Press, QApplication::focusWidget(), Qt::Key(key), QString(),
                        Qt::NoModifier);
    QTest::sendKeyEvent(QTest::KeyAction::Release, QApplication::focusWidget(), Qt::Key(key), QString(),
                        Qt::NoModifier);
}

bool PanelAt(int top) { return !IsAnimating(ListPage()->pnlSearch()) && ListPage()->pnlSearch()->y() == top; }

} // namespace

class CaseListPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void statementsOnTheWire_data();
    void statementsOnTheWire();
    void cursorAfterReload_data();
    void cursorAfterReload();
    void recordButtonsFollowTheLoadedList();
    void failedReloadKeepsTheShownTable();
    void titlesWidthsAndColours();
    void searchByTyping_data();
    void searchByTyping();
    void searchEnterAndEsc();
    void numberTextsThatStandForNoNumberFindNothingQuietly();
    void searchBoxKeys_data();
    void searchBoxKeys();
    void sortDropDownStates();
    void sortChoicesToggleAndMarkOneLine();
    void sortDropDownMouseLeave();
    void sideMenuStates();
    void sideMenuMouseLeave();
    void pageHeaderAndCancel();

private:
    void loadFresh();
    std::string lastQuery() const { return m_queries.empty() ? std::string() : m_queries.back(); }

    std::unique_ptr<DevServer> m_server;
    QTemporaryDir m_home;
    std::vector<std::string> m_queries;
    std::optional<ScopedAnimationDuration> m_fast;
};

void CaseListPageTest::initTestCase()
{
    QVERIFY(UseScratchHome(m_home));
    // Every query of the laboratory filter fails: the failed reload.
    m_server = std::make_unique<DevServer>(std::vector<std::string>{
        "--seed", "demo", "--orgs", "3", "--cases", "150", "--fail-sql", "Lab = \"Д\""});
    QVERIFY(ConnectAsSupervisor(m_home, *m_server));
    // The same session's queries, recorded on their way.
    Client = std::make_unique<TSQLHttpClient>(
        std::make_unique<RecordingTransport>(
            std::make_unique<CurlTransport>("127.0.0.1", m_server->portText()), m_queries),
        *Model, std::make_shared<SystemClock>(), std::make_unique<ThreadScheduler>());
    QVERIFY(Client->SetUser("ДЗО", "DZO1"));
}

void CaseListPageTest::init()
{
    m_fast.emplace(60);
    // A new window's order is empty, as at the program's start: the creation makes it ascending.
    QVERIFY(OpenMainWindow(CreateSortMenu));
    ListTable.reset();
    frmMain->state().CurrentMode = 0;
    m_queries.clear();
}

void CaseListPageTest::cleanup()
{
    delete frmMenuSort;
    CloseMainWindow();
    ListTable.reset();
    m_fast.reset();
}

void CaseListPageTest::cleanupTestCase()
{
    FinalizeUnits();
    m_server.reset();
}

void CaseListPageTest::loadFresh()
{
    SelectYear("Все года");
    frmMain->caseListPage()->LoadList();
    QVERIFY(Grid() != nullptr);
    QVERIFY(ListTable && ListTable->RowCount() > 20);
}

void CaseListPageTest::statementsOnTheWire_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QList<int>>("sorts"); // sort choices before the load
    QTest::addColumn<QString>("expected");
    QTest::newRow("all years") << "Все года" << 0 << QList<int>{} << "select * from recs r ORDER BY r.id ASC";
    QTest::newRow("2022") << "2022" << 0 << QList<int>{}
                          << Q("select * from recs r" + Year2022 + " ORDER BY r.id ASC");
    QTest::newRow("2022, person") << "2022" << 1 << QList<int>{}
                                  << Q("select * from recs r" + Year2022 +
                                       " AND Zabol      = \"Д\" ORDER BY r.id ASC");
    QTest::newRow("tick") << "Все года" << 2 << QList<int>{}
                          << "select * from recs r WHERE ZabolKlesh = \"Д\" ORDER BY r.id ASC";
    QTest::newRow("immunoglobulin, by number twice")
        << "Все года" << 4 << QList<int>{0, 0}
        << "select * from recs r WHERE Date(DateImmunog) is not null ORDER BY r.id ASC";
    QTest::newRow("vaccination, by name")
        << "Все года" << 5 << QList<int>{1}
        << "select * from recs r WHERE Date(DateVakzin) is not null ORDER BY fam DESC, im DESC, ot DESC";
    QTest::newRow("by area, then by attack date")
        << "2021" << 0 << QList<int>{2, 3}
        << "select * from recs r WHERE r.Created >> 6+6+5+5+4 & 4095  = 2021 ORDER BY DateNapad ASC, fam ASC, "
           "im ASC, ot ASC";
}

void CaseListPageTest::statementsOnTheWire()
{
    QFETCH(QString, year);
    QFETCH(int, filter);
    QFETCH(QList<int>, sorts);
    QFETCH(QString, expected);
    SelectYear(year);
    ListPage()->cbbFilter()->setCurrentIndex(filter);
    for (int kind : sorts)
        SortListBy(kind); // each choice reloads too
    m_queries.clear();
    frmMain->caseListPage()->LoadList();
    QCOMPARE(m_queries.size(), std::size_t{1});
    QCOMPARE(Q(m_queries.front()), expected);
    QVERIFY(ListTable);
    QCOMPARE(frmMain->lblCountInfo()->text(),
             QStringLiteral("Кол-во записей: %1").arg(ListTable->RowCount()));
    QCOMPARE(frmMain->pcMain()->activePage(), ListPage());
    QVERIFY(frmMain->pcMain()->tabVisible(ListPage()));
    // The list holds what the server holds for that statement.
    const std::unique_ptr<TSQLTable> again = Client->ExecuteList(expected.toStdString());
    QVERIFY(again);
    QCOMPARE(ListTable->RowCount(), again->RowCount());
    QCOMPARE(Grid()->GridRowCount(), std::max(1, again->RowCount()));
}

void CaseListPageTest::cursorAfterReload_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");       // where the cursor stands before the reload
    QTest::addColumn<int>("filter");    // the reload's filter
    QTest::addColumn<QString>("where"); // "last" or "same"
    QTest::newRow("mode 0: last row") << 0 << 5 << 0 << "last";
    QTest::newRow("mode 0 after a filter: last row") << 0 << 5 << 2 << "last";
    QTest::newRow("another mode keeps the row number") << 1 << 5 << 0 << "same";
    QTest::newRow("another mode, a shorter list: last row") << 7 << 140 << 2 << "last";
}

void CaseListPageTest::cursorAfterReload()
{
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(int, filter);
    QFETCH(QString, where);
    loadFresh();
    QCOMPARE(Grid()->CurrentRow(), Grid()->GridRowCount()); // mode 0 at the first load
    frmMain->state().CurrentMode = static_cast<std::uint8_t>(mode);
    Grid()->SetCurrentRow(row);
    ListPage()->cbbFilter()->setCurrentIndex(filter);
    frmMain->caseListPage()->LoadList();
    QVERIFY(Grid()->GridRowCount() < row || where != "last" || mode == 0);
    QCOMPARE(Grid()->CurrentRow(), where == "last" ? Grid()->GridRowCount() : row);
}

void CaseListPageTest::recordButtonsFollowTheLoadedList()
{
    CaseListPage* page = ListPage();
    const QList<QToolButton*> buttons{page->btnEdit(), page->btnDel(), page->btnInfo()};
    for (QToolButton* button : buttons)
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName())); // disabled at start
    loadFresh();
    for (QToolButton* button : buttons)
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
}

void CaseListPageTest::failedReloadKeepsTheShownTable()
{
    loadFresh();
    const std::shared_ptr<TSQLTable> shown = ListTable;
    TSQLTableToGrid* adapter = Grid();
    const QString count = frmMain->lblCountInfo()->text();
    ModalDriver driver;
    driver.then(PressEnter());
    ListPage()->cbbFilter()->setCurrentIndex(3); // the laboratory filter fails on this server
    frmMain->caseListPage()->cbbFilterChange();
    QTRY_VERIFY(!driver.seen().empty() && !frmMessage->isVisible());
    QCOMPARE(driver.seen().size(), std::size_t{1});
    QCOMPARE(driver.seen().front().title, QStringLiteral("Ошибка!"));
    QVERIFY2(driver.seen().front().errorText.contains(QStringLiteral("400")),
             qPrintable(driver.seen().front().errorText));
    QCOMPARE(driver.unexpected(), 0);
    // The rows the user sees stay the list's table: captions and colours act on them.
    QCOMPARE(ListTable, shown);
    QCOMPARE(Grid(), adapter);
    QCOMPARE(frmMain->lblCountInfo()->text(), count);
    QCOMPARE(Grid()->CellText(1, 0), QStringLiteral("Фамилия"));
}

void CaseListPageTest::titlesWidthsAndColours()
{
    loadFresh();
    TSQLTableToGrid* grid = Grid();
    for (int field = 0; field < 14; ++field)
        QCOMPARE(grid->CellText(field, 0),
                 QString::fromUtf8(ListCaptions[field].data(), ListCaptions[field].size()));
    QCOMPARE(grid->HintText(10, 0), QStringLiteral("Область укуса"));
    QHeaderView* titles = ListPage()->dgList()->horizontalHeader();
    for (const char* name : {"zabolKlesh", "zabol", "lab", "mo"})
        QCOMPARE(titles->sectionSize(ListTable->FieldIndex(name)), 0);
    QVERIFY(titles->sectionSize(1) > 0);
    // Dates as the list shows them, the birth date among them.
    for (int field : {5, 6})
        QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(grid->CellText(field, 1)).hasMatch(),
                 qPrintable(grid->CellText(field, 1)));
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")
                .match(grid->CellText(7, 1))
                .hasMatch());
    // Every row takes the colour of its rule, selected or not; the demo data holds
    // cases of each rule.
    QSet<QRgb> seen;
    const auto& hook = grid->OnDrawCellBackground();
    QVERIFY(hook);
    for (int row = 1; row <= grid->GridRowCount(); ++row) {
        for (bool selected : {false, true}) {
            QColor brush(Qt::white);
            hook({3, row, grid->TableRow(row), selected}, brush);
            const std::optional<QColor> rule = ListRowColor(ListTable.get(), grid->TableRow(row), row,
                                                            selected);
            QCOMPARE(brush, rule.value_or(QColor(Qt::white)));
            seen.insert(brush.rgb());
        }
    }
    for (const QColor colour : {QColor(250, 100, 100), QColor(250, 150, 250), QColor(150, 250, 100),
                                QColor(200, 50, 50), QColor(192, 192, 192), QColor(240, 240, 240)})
        QVERIFY2(seen.contains(colour.rgb()), qPrintable(colour.name()));
}

void CaseListPageTest::searchByTyping_data()
{
    QTest::addColumn<QString>("typed");    // ID, FAM and IM stand for the middle case's
    QTest::addColumn<QString>("expected"); // the last statement sent
    QTest::addColumn<QString>("lands");    // "case" (the middle one), "name" (one of that name),
                                           // "stays" or "last"
    const QString byName = " ORDER BY fam DESC, im DESC, ot DESC";
    const QString byNumber = " ORDER BY r.id DESC";
    QTest::newRow("number") << "ID"
                            << "select id from recs r  WHERE id = :(ID):" + byNumber << "case";
    QTest::newRow("number after #") << "#ID"
                                    << "select id from recs r  WHERE id = :(ID):" + byNumber << "case";
    QTest::newRow("number after №") << "№ID"
                                    << "select id from recs r  WHERE id = :(ID):" + byNumber << "case";
    QTest::newRow("surname") << "FAM"
                             << "select r.id, fam, im, ot from recs r  WHERE fam like :('FAM%'):" + byName
                             << "name";
    QTest::newRow("surname and name")
        << "FAM IM"
        << "select r.id, fam, im, ot from recs r  WHERE fam like :('FAM%'): AND im like :('IM%'):" + byName
        << "name";
    QTest::newRow("plus makes digits a name")
        << "+1"
        << "select r.id, fam, im, ot from recs r  WHERE fam like :('+1%'):" + byName << "stays";
    QTest::newRow("minus five finds nothing")
        << "-5"
        << "select id from recs r  WHERE id = :(-5):" + byNumber << "stays";
    QTest::newRow("a case the filter keeps out")
        << "ID"
        << "select id from recs r  WHERE id = :(ID):" + byNumber << "last";
}

void CaseListPageTest::searchByTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, lands);
    loadFresh();
    TSQLTableToGrid* grid = Grid();
    // The case to look for: the middle one of all cases; for "last" the first after
    // it without an infection in the person, which the filter of kind 1 leaves out.
    int target = grid->GridRowCount() / 2;
    while (lands == "last" && ListTable->Get(grid->TableRow(target), ListColumnZabol) == "Д")
        ++target;
    const int tableRow = grid->TableRow(target);
    const QString id = QString::number(ListTable->GetAsInteger(tableRow, 0));
    const QString fam = Q(std::string(ListTable->Get(tableRow, 1)));
    const QString im = Q(std::string(ListTable->Get(tableRow, 2)));
    typed.replace("ID", id).replace("FAM", fam).replace("IM", im);
    expected.replace("ID", id).replace("FAM", fam).replace("IM", im);
    if (lands == "last") {
        ListPage()->cbbFilter()->setCurrentIndex(1);
        frmMain->caseListPage()->LoadList();
        grid = Grid();
        QVERIFY(grid->GridRowCount() > 1);
    }
    frmMain->state().CurrentMode = 1;
    grid->SetCurrentRow(1);
    ListPage()->dgList()->setFocus();
    m_queries.clear();
    for (const QChar c : typed)
        TypeChar(c);
    QVERIFY(ListPage()->edtSearch()->hasFocus());
    QCOMPARE(ListPage()->edtSearch()->text(), typed);
    QCOMPARE(m_queries.size(), std::size_t(typed.size())); // one query per key release
    QCOMPARE(Q(lastQuery()), expected);
    if (lands == "case")
        QCOMPARE(grid->CurrentRow(), target);
    else if (lands == "name")
        QVERIFY(Q(std::string(ListTable->Get(grid->CurrentTableRow(), 1))).startsWith(fam));
    else if (lands == "stays")
        QCOMPARE(grid->CurrentRow(), 1);
    else
        QCOMPARE(grid->CurrentRow(), grid->GridRowCount());
    QTRY_VERIFY(PanelAt(ListPage()->searchOpenLine()));
}

void CaseListPageTest::searchEnterAndEsc()
{
    loadFresh();
    TSQLTableToGrid* grid = Grid();
    const int target = 7;
    const QString id = QString::number(ListTable->GetAsInteger(grid->TableRow(target), 0));
    QCOMPARE(ListPage()->pnlSearch()->y(), ListPage()->searchClosedLine()); // out of view at start
    // Esc and Enter typed in the list open nothing.
    grid->SetCurrentRow(3);
    ListPage()->dgList()->setFocus();
    TypeChar(QChar(0x1B));
    TypeChar(QChar(0x0D));
    QVERIFY(ListPage()->dgList()->hasFocus());
    QCOMPARE(ListPage()->pnlSearch()->y(), ListPage()->searchClosedLine());
    // Enter: the panel closes, the list has the focus on the found case.
    for (const QChar c : id)
        TypeChar(c);
    QCOMPARE(grid->CurrentRow(), target);
    PressKeyOnFocus(Qt::Key_Return);
    QVERIFY(ListPage()->dgList()->hasFocus());
    QTRY_VERIFY(PanelAt(ListPage()->searchClosedLine()));
    QCOMPARE(grid->CurrentRow(), target);
    // Esc: the panel closes and the cursor goes back where it stood before.
    m_queries.clear();
    for (const QChar c : QString::number(ListTable->GetAsInteger(grid->TableRow(2), 0)))
        TypeChar(c);
    QTRY_VERIFY(PanelAt(ListPage()->searchOpenLine()));
    QCOMPARE(grid->CurrentRow(), 2);
    PressKeyOnFocus(Qt::Key_Escape);
    QVERIFY(ListPage()->dgList()->hasFocus());
    QCOMPARE(grid->CurrentRow(), target);
    QTRY_VERIFY(PanelAt(ListPage()->searchClosedLine()));
    // A key release that leaves the box blank sends nothing.
    for (const QChar c : QStringLiteral("А"))
        TypeChar(c);
    m_queries.clear();
    PressKeyOnFocus(Qt::Key_Backspace);
    QCOMPARE(ListPage()->edtSearch()->text(), QString());
    QVERIFY(m_queries.empty());
    // Another window taking the focus for a while leaves the panel open.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(ListPage()->edtSearch(), &away);
    QVERIFY(ListPage()->searchOpen());
}

void CaseListPageTest::numberTextsThatStandForNoNumberFindNothingQuietly()
{
    // "$15" once read as hexadecimal (case 21), and numbers beyond 32 bits, raised
    // an error box on every key release; now they send nothing and say nothing.
    loadFresh();
    TSQLTableToGrid* grid = Grid();
    ModalDriver driver;
    QStringList boxes;
    ScopedSeam<void(MessageBoxes::Kind, const QString&)> errorBoxes(
        MessageBoxes::seam(), [&boxes](MessageBoxes::Kind, const QString& text) { boxes << text; });
    struct Case {
        QString typed;
        int queries;         // the releases before the last one that sent a query
        QString neverMarker; // a number that must never be asked for
    };
    for (const Case& test : {Case{"$15", 1, ":(21):"}, Case{"2147483648", 9, ":(2147483648):"}}) {
        frmMain->state().CurrentMode = 1;
        grid->SetCurrentRow(4);
        ListPage()->dgList()->setFocus();
        m_queries.clear();
        for (const QChar c : test.typed)
            TypeChar(c);
        QCOMPARE(ListPage()->edtSearch()->text(), test.typed);
        QCOMPARE(m_queries.size(), std::size_t(test.queries));
        for (const std::string& query : m_queries)
            QVERIFY2(!Q(query).contains(test.neverMarker), query.c_str());
        PressKeyOnFocus(Qt::Key_Escape);
        QTRY_VERIFY(PanelAt(ListPage()->searchClosedLine()));
        QCOMPARE(grid->CurrentRow(), 4);
    }
    QTest::qWait(50);
    QCOMPARE(boxes, QStringList());
    QVERIFY(driver.seen().empty());
    QCOMPARE(driver.unexpected(), 0);
}

void CaseListPageTest::searchBoxKeys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("into an empty box anything goes, upper-cased") << ""
                                                                  << "w"
                                                                  << "W";
    QTest::newRow("a sign into an empty box") << ""
                                              << "#"
                                              << "#";
    QTest::newRow("digits grow a number") << "12"
                                          << "5"
                                          << "125";
    QTest::newRow("no letter into a number") << "12"
                                             << "а"
                                             << "12";
    QTest::newRow("no sign into a number") << "12"
                                           << "№"
                                           << "12";
    QTest::newRow("a name takes Cyrillic in capitals") << "ИВ"
                                                       << "а"
                                                       << "ИВА";
    QTest::newRow("ё becomes Ё") << "СЕМ"
                                 << "ё"
                                 << "СЕМЁ";
    QTest::newRow("no Latin letter into a name") << "ИВ"
                                                 << "w"
                                                 << "ИВ";
    QTest::newRow("blank, plus, minus and digits into a name") << "ИВ"
                                                               << " +-1"
                                                               << "ИВ +-1";
    QTest::newRow("after a sign the name filter") << "#"
                                                  << "1а"
                                                  << "#1А";
}

void CaseListPageTest::searchBoxKeys()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    loadFresh();
    QLineEdit* box = ListPage()->edtSearch();
    box->setFocus();
    box->setText(before);
    for (const QChar c : typed)
        TypeChar(c);
    QCOMPARE(box->text(), after);
}

void CaseListPageTest::sortDropDownStates()
{
    loadFresh();
    QToolButton* sort = ListPage()->btnSort();
    const int mainTop = frmMain->y();
    QCOMPARE(AlphaBlendValue(frmMenuSort), 0);
    QVERIFY(frmMenuSort->isHidden());
    ToggleSortMenu();
    QVERIFY(sort->isChecked());
    QCOMPARE(frmMenuSort->x(), frmMain->x() + sort->x() + sort->width() / 2 - frmMenuSort->width() / 2 + 5);
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 255 && !frmMenuSort->isAnimating());
    QCOMPARE(frmMenuSort->y(), mainTop + 128);
    QVERIFY(frmMenuSort->isVisible());
    ToggleSortMenu();
    QVERIFY(!sort->isChecked());
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating());
    QCOMPARE(frmMenuSort->y(), mainTop + 115);
    QVERIFY(frmMenuSort->isHidden());
    // Two quick clicks: the second finds the fade under way and closes from there.
    {
        ScopedAnimationDuration slow(2000);
        QTest::mouseClick(sort, Qt::LeftButton);
        QTRY_VERIFY(AlphaBlendValue(frmMenuSort) > 0);
        const int reached = AlphaBlendValue(frmMenuSort);
        QVERIFY(reached < 255);
        QTest::mouseClick(sort, Qt::LeftButton);
        QVERIFY(!sort->isChecked());
        QVERIFY(AlphaBlendValue(frmMenuSort) <= reached + 5);
    }
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating());
    // From any other top (a slide stopped half-way) the next slide first jumps to
    // the closed place; from the open place it starts where it stands.
    frmMenuSort->move(frmMenuSort->x(), mainTop + 120);
    ToggleSortMenu();
    QCOMPARE(frmMenuSort->y(), mainTop + 115);
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 255 && !frmMenuSort->isAnimating());
    ToggleSortMenu();
    QCOMPARE(frmMenuSort->y(), mainTop + 128);
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating());
}

void CaseListPageTest::sortChoicesToggleAndMarkOneLine()
{
    loadFresh();
    const QImage none = Picture("sort_none");
    for (int kind = 0; kind < 4; ++kind)
        QCOMPARE(Glyph(frmMenuSort->orderButton(kind)), none);
    QVERIFY(frmMenuSort->btnOrderByNumber()->isChecked());
    struct Choice {
        int kind;
        const char* order;
        const char* arrow;
    };
    const Choice choices[] = {
        {0, " ORDER BY r.id DESC", "sort_down"}, // the first choice reverses the initial ascending order
        {1, " ORDER BY fam ASC, im ASC, ot ASC", "sort_up"},
        {1, " ORDER BY fam DESC, im DESC, ot DESC", "sort_down"},
        {2, " ORDER BY OblUkusa ASC, fam ASC, im ASC, ot ASC", "sort_up"},
        {3, " ORDER BY DateNapad DESC, fam DESC, im DESC, ot DESC", "sort_down"},
    };
    for (const Choice& choice : choices) {
        ToggleSortMenu();
        QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 255);
        m_queries.clear();
        QTest::mouseClick(frmMenuSort->orderButton(choice.kind), Qt::LeftButton);
        QCOMPARE(Q(frmMain->state().OrderBy), QString::fromUtf8(choice.order));
        QCOMPARE(Q(lastQuery()), "select * from recs r" + QString::fromUtf8(choice.order));
        QVERIFY(frmMenuSort->orderButton(choice.kind)->isChecked());
        for (int kind = 0; kind < 4; ++kind)
            QCOMPARE(Glyph(frmMenuSort->orderButton(kind)),
                     kind == choice.kind ? Picture(choice.arrow) : none);
        QVERIFY(!ListPage()->btnSort()->isChecked());
        QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating());
    }
    // A kind beyond the four changes neither the order nor an arrow, and still reloads.
    m_queries.clear();
    const std::string before = frmMain->state().OrderBy;
    ToggleSortMenu();
    SortListBy(7);
    QCOMPARE(frmMain->state().OrderBy, before);
    QCOMPARE(m_queries.size(), std::size_t{1});
    for (int kind = 0; kind < 4; ++kind)
        QCOMPARE(Glyph(frmMenuSort->orderButton(kind)), none);
}

void CaseListPageTest::sortDropDownMouseLeave()
{
    loadFresh();
    ToggleSortMenu();
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 255 && !frmMenuSort->isAnimating());
    QWidget* holder = frmMenuSort->pnlHolder();
    // Into the pointer strip on top: still inside the window.
    QCursor::setPos(frmMenuSort->mapToGlobal(QPoint(frmMenuSort->width() / 2, 6)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(holder, &leave);
    QCOMPARE(AlphaBlendValue(frmMenuSort), 255);
    QVERIFY(!frmMenuSort->isAnimating());
    // Out of the window: it closes.
    QCursor::setPos(frmMenuSort->mapToGlobal(QPoint(frmMenuSort->width() + 20, frmMenuSort->height() + 20)));
    QApplication::sendEvent(holder, &leave);
    QVERIFY(!ListPage()->btnSort()->isChecked());
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating());
}

void CaseListPageTest::sideMenuStates()
{
    loadFresh();
    SideMenu* menu = frmMain->pnlMenu();
    const int w = frmMain->width();
    const int open = w - menu->width() - 10;
    QCOMPARE(menu->x(), w);
    ToggleMenu();
    QVERIFY(menu->isVisible());
    QVERIFY(ListPage()->btnMenu()->isChecked());
    QVERIFY(!menu->btnMenuClose()->isChecked()); // tag 0: a speed button without a group never stays down
    // The thin line under "Закрыть меню", across the buttons' width.
    QVERIFY(menu->bdSeparator()->isVisible());
    QCOMPARE(menu->bdSeparator()->y(), 65);
    QCOMPARE(menu->bdSeparator()->x(), menu->btnMenuClose()->x());
    QCOMPARE(menu->bdSeparator()->width(), menu->btnMenuClose()->width());
    QVERIFY(menu->bdSeparator()->y() > menu->btnMenuClose()->geometry().bottom() &&
            menu->bdSeparator()->geometry().bottom() < menu->btnStatistics()->y());
    // A click while it slides changes nothing.
    ToggleMenu();
    QVERIFY(ListPage()->btnMenu()->isChecked());
    QTRY_VERIFY(menu->x() == open && !IsAnimating(menu));
    // A fully open sort drop-down gives way to the menu; one on its way is left alone.
    ToggleSortMenu();
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 255 && !frmMenuSort->isAnimating());
    ToggleMenu();
    QVERIFY(!ListPage()->btnMenu()->isChecked());
    QVERIFY(!ListPage()->btnSort()->isChecked());
    QTRY_VERIFY(menu->x() == w && !IsAnimating(menu));
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating());
    {
        ScopedAnimationDuration slow(2000);
        ToggleSortMenu();
        QTRY_VERIFY(AlphaBlendValue(frmMenuSort) > 0);
        HideMenu();
        QVERIFY(ListPage()->btnSort()->isChecked()); // still opening
    }
    QTRY_VERIFY(AlphaBlendValue(frmMenuSort) == 255 && !frmMenuSort->isAnimating());
    // HideMenu on a closed menu leaves it where it is.
    HideMenu();
    QTRY_VERIFY(!IsAnimating(menu));
    QCOMPARE(menu->x(), w);
    // A resized window keeps the menu on its line.
    frmMain->resize(frmMain->width() - 100, frmMain->height());
    QTRY_COMPARE(menu->x(), frmMain->width());
}

void CaseListPageTest::sideMenuMouseLeave()
{
    loadFresh();
    SideMenu* menu = frmMain->pnlMenu();
    ToggleMenu();
    QTRY_VERIFY(!IsAnimating(menu));
    const int open = menu->x();
    QCursor::setPos(menu->btnHelp()->mapToGlobal(QPoint(10, 10)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(menu, &leave);
    QVERIFY(!IsAnimating(menu));
    QCOMPARE(menu->x(), open);
    QCursor::setPos(menu->mapToGlobal(QPoint(-30, 10)));
    QApplication::sendEvent(menu, &leave);
    QTRY_VERIFY(menu->x() == frmMain->width() && !IsAnimating(menu));
    QVERIFY(!ListPage()->btnMenu()->isChecked());
}

void CaseListPageTest::pageHeaderAndCancel()
{
    loadFresh();
    TitleBar* title = frmMain->pnlTitle();
    const QString appTitle = QApplication::applicationDisplayName();
    ShowPanelHeader(QStringLiteral("Новая запись"), true);
    QCOMPARE(title->lblInfo()->text(), QStringLiteral("Новая запись"));
    QCOMPARE(title->btnClose()->text(), QStringLiteral("Отмена"));
    QVERIFY(title->btnSave()->isEnabled());
    QVERIFY(title->pnlSaveHolder()->isVisible());
    QTRY_COMPARE(PanelColor(title), QColor(255, 255, 225));
    QTRY_COMPARE(PanelColor(title->pnlCloseHolder()), QColor(255, 128, 0));
    QTRY_COMPARE(PanelColor(title->pnlSaveHolder()), QColor(128, 255, 0));
    // An empty header keeps the caption; without saving the Save holder stays.
    ShowPanelHeader(QString(), false);
    QCOMPARE(title->lblInfo()->text(), QStringLiteral("Новая запись"));
    QVERIFY(title->pnlSaveHolder()->isVisible());
    frmMain->setActivePage(Page::About);
    // "Отмена" goes back to the list; it no longer closes the window.
    QTest::mouseClick(title->btnClose(), Qt::LeftButton);
    QVERIFY(frmMain->isVisible());
    QCOMPARE(frmMain->pcMain()->activePage(), ListPage());
    QCOMPARE(frmMain->pcMain()->visibleTabCaptions(), QStringList{QStringLiteral("Список")});
    QCOMPARE(title->btnClose()->text(), QStringLiteral("Закрыть"));
    QCOMPARE(title->lblInfo()->text(), appTitle);
    QVERIFY(!title->btnSave()->isEnabled());
    QTRY_VERIFY(title->pnlSaveHolder()->isHidden());
    QCOMPARE(PanelColor(title->pnlSaveHolder()), QColor(192, 192, 192));
    QTRY_COMPARE(PanelColor(title), QColor(240, 240, 240));
    QTRY_COMPARE(PanelColor(title->pnlCloseHolder()), QColor(255, 21, 21));
    // Cancelling with Save disabled leaves the Save holder as it is.
    ClientCancelClick();
    QVERIFY(title->pnlSaveHolder()->isHidden());
}

TRIMELON_QTEST_MAIN(CaseListPageTest)
#include "case_list_page_test.moc"
