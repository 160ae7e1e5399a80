// The case list page on its own: built with a stand-in server and its own client
// state, without the main window, it reads its cases with the state's year and
// order, reports what it loaded by its signals, and a double click asks to open
// the case under the cursor by its ID.
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "server_link/connection.h"
#include "server_link/sql_table.h"
#include "window_driver.h"
#include "windows/main/main_window.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_list_query.h"
#include "windows/pages/client_state.h"
#include "windows/pages/server_queries.h"
#include "windows/platform/sql_table_grid.h"

namespace {

// Answers every query with its one table (none: the query fails) and records
// the statements and the failures told to the user.
class StandInServer final : public ServerQueries {
public:
    std::string answer;
    std::vector<std::string> statements;
    QStringList failures;

    std::unique_ptr<TSQLTable> ExecuteList(const std::string& sql) override
    {
        statements.push_back(sql);
        return answer.empty() ? nullptr : TSQLTable::Parse(answer);
    }
    void ShowFailure(const QString& what) override { failures.append(what); }
};

const char* const ThreeCases =
    R"({"fieldCount":3,"values":["id","fam","im",7,"АБРАМОВ","ИВАН",12,"БЕЛОВА","ОЛЬГА",30,"ВАСИН","ПЁТР"],)"
    R"("rowCount":3})";
const char* const NoCases = R"({"fieldCount":3,"values":["id","fam","im"],"rowCount":0})";

} // namespace

class CaseListAloneTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadReadsWithTheStateAndReportsTheCount();
    void doubleClickAsksToOpenTheCaseById();
    void doubleClickOnAnEmptyListAsksNothing();
    void failedLoadIsToldAndChangesNothing();

private:
    // Double clicks a cell as the mouse does: a click, then the second press.
    void doubleClick(const QModelIndex& index);
    // Double clicks the row of the case with this ID.
    void doubleClickCase(std::int64_t id);

    ClientState m_state;
    StandInServer m_server;
    std::unique_ptr<CaseListPage> m_page;
};

void CaseListAloneTest::init()
{
    m_state.CurrentYear = QStringLiteral("2021");
    m_state.OrderBy = " ORDER BY r.fam ASC";
    m_state.CurrentMode = 0;
    m_server = StandInServer();
    ListTable.reset();
    m_page = std::make_unique<CaseListPage>(m_state, m_server);
    m_page->resize(1000, 600);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void CaseListAloneTest::cleanup()
{
    m_page.reset();
    ListTable.reset();
    QVERIFY(frmMain == nullptr); // the page never needed the main window
}

void CaseListAloneTest::doubleClick(const QModelIndex& index)
{
    QTableView* view = m_page->dgList();
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void CaseListAloneTest::doubleClickCase(std::int64_t id)
{
    const TSQLTableToGrid* grid = TSQLTableToGrid::From(m_page->dgList());
    QVERIFY(grid != nullptr);
    doubleClick(m_page->dgList()->model()->index(grid->GridRowFromID(id) - 1, 1));
}

void CaseListAloneTest::loadReadsWithTheStateAndReportsTheCount()
{
    m_server.answer = ThreeCases;
    QSignalSpy counts(m_page.get(), &CaseListPage::caseCountChanged);
    QSignalSpy shown(m_page.get(), &CaseListPage::listShown);
    m_page->LoadList();

    QCOMPARE(m_server.statements, std::vector<std::string>{ListStatement("2021", 0, " ORDER BY r.fam ASC")});
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.at(0).at(0).toInt(), 3);
    QCOMPARE(shown.count(), 1);
    QVERIFY(m_page->btnEdit()->isEnabled());
    QVERIFY(m_page->btnDel()->isEnabled());
    QVERIFY(m_page->btnInfo()->isEnabled());
    QCOMPARE(m_page->currentCaseId(), std::int64_t{30}); // a new list stands on its last row
}

void CaseListAloneTest::doubleClickAsksToOpenTheCaseById()
{
    m_server.answer = ThreeCases;
    m_page->LoadList();
    QSignalSpy opens(m_page.get(), &CaseListPage::caseOpenRequested);
    doubleClickCase(12);
    QCOMPARE(opens.count(), 1);
    QCOMPARE(opens.at(0).at(0).value<std::int64_t>(), std::int64_t{12});
}

void CaseListAloneTest::doubleClickOnAnEmptyListAsksNothing()
{
    m_server.answer = NoCases;
    m_page->LoadList();
    QVERIFY(!m_page->btnEdit()->isEnabled());
    QSignalSpy opens(m_page.get(), &CaseListPage::caseOpenRequested);
    doubleClick(m_page->dgList()->model()->index(0, 1)); // the one empty row the grid keeps
    QCOMPARE(opens.count(), 0);
}

void CaseListAloneTest::failedLoadIsToldAndChangesNothing()
{
    m_server.answer = ThreeCases;
    m_page->LoadList();
    const std::shared_ptr<TSQLTable> shownTable = ListTable;

    m_server.answer.clear();
    QSignalSpy counts(m_page.get(), &CaseListPage::caseCountChanged);
    QSignalSpy shown(m_page.get(), &CaseListPage::listShown);
    m_page->LoadList();
    QCOMPARE(m_server.failures, QStringList{QStringLiteral("Список случаев не загружен.")});
    QCOMPARE(counts.count(), 0);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(ListTable, shownTable);
    QCOMPARE(m_page->currentCaseId(), std::int64_t{30});
}

TRIMELON_QTEST_MAIN(CaseListAloneTest)
#include "case_list_alone_test.moc"
