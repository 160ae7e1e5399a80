// The case list page: the list for each year and each filter, each sort in both
// directions, the record search by a name and by a number, the side menu and the
// sort drop-down. What the grid shows is checked against what the server holds.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "server_link/connection.h"
#include "sql/conditions.h"
#include "tour.h"
#include "windows/main/client_app.h"
#include "windows/main/main_window.h"
#include "windows/main/menu_sort.h"
#include "windows/main/panel_header.h"
#include "windows/main/side_menu.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/settings_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"

namespace {

CaseListPage* List(Tour& tour) { return tour.window()->caseListPage(); }

TSQLTableToGrid* Grid(Tour& tour)
{
    // A null adapter means the view has no table behind it, and the step stops there.
    TSQLTableToGrid* grid = TSQLTableToGrid::From(List(tour)->dgList());
    tour.require(grid != nullptr, "the list shows no table");
    return grid;
}

// The ids the grid shows, top to bottom.
std::vector<std::int64_t> ShownIds(Tour& tour)
{
    TSQLTableToGrid* grid = Grid(tour);
    std::vector<std::int64_t> ids;
    const TSQLTable& table = grid->Table();
    // Grid rows and table rows both count from 1. Grid rows whose TableRow is 0 or less have no
    // case behind them and are skipped. Column 0 holds the id compared with the server's.
    for (int row = 1; row <= grid->GridRowCount(); ++row) {
        const int tableRow = grid->TableRow(row);
        if (tableRow > 0)
            ids.push_back(table.GetAsInteger(tableRow, 0));
    }
    return ids;
}

// The ids the server holds for a condition (may be empty), in an order.
std::vector<std::int64_t> ServerIds(Tour& tour, const std::string& condition, const std::string& order)
{
    // The order is appended as given, so callers pass state().OrderBy, the same clause the list
    // uses.
    const std::unique_ptr<TSQLTable> answer = Client->ExecuteList("select id from recs r" +
                                                                  AddWhere(condition) + order);
    tour.require(answer != nullptr, "the server does not answer the check query");
    std::vector<std::int64_t> ids;
    for (int row = 1; row <= answer->RowCount(); ++row)
        ids.push_back(answer->GetAsInteger(row, 0));
    return ids;
}

QString Counted(std::size_t count) { return QString("%1").arg(count); }

void RequireSameIds(Tour& tour, const std::vector<std::int64_t>& shown, const std::vector<std::int64_t>& held,
                    const QString& what)
{
    // The counts are compared first, so a difference reads as two numbers, such as 12 shown
    // against 13 held, before the order is compared.
    tour.require(shown.size() == held.size(), what + ": the list shows " + Counted(shown.size()) +
                                                  " cases, the server holds " + Counted(held.size()));
    tour.require(shown == held, what + ": the list's order differs from the server's");
}

// Typed keys go to the focused widget of the active window.
void Activate(Tour& tour)
{
    TfrmMain* window = tour.window();
    window->activateWindow();
    // Activation can finish after the call returns, so the step waits for it before any typing.
    tour.waitFor([window]() { return window->isActiveWindow(); }, "the main window does not become active");
}

void WaitAnimations(Tour& tour, QWidget* widget)
{
    tour.waitFor([widget]() { return !IsAnimating(widget); }, "an animation does not end");
}

// Types the text as a keyboard would: each character pressed and released on
// whichever widget has the focus at that moment.
void TypeInto(QWidget* widget, const QString& text)
{
    // The focus is looked up again for every event, because a typed character can open the search
    // panel and move the focus there. The given widget is used only when nothing has focus.
    auto focus = [widget]() { return QApplication::focusWidget() ? QApplication::focusWidget() : widget; };
    for (const QChar c : text) {
        // The key code is 0 and only the text carries the character, so Cyrillic letters and "№"
        // need no key code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(focus(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(focus(), &release);
    }
}

} // namespace

TOUR_STEP(20, "the case list for each year")
{
    TfrmMain* window = tour.window();
    QComboBox* years = window->settingsPage()->cbbCurrentYear();
    List(tour)->cbbFilter()->setCurrentIndex(0);
    // The years are taken from the last index down to 0, so the list ends on the first one. The
    // filter was set to 0 first, so only the year limits what the server query must match.
    for (int index = years->count() - 1; index >= 0; --index) {
        years->setCurrentIndex(index);
        frmMain->caseListPage()->LoadList();
        const std::string year = years->currentText().toStdString();
        RequireSameIds(tour, ShownIds(tour),
                       ServerIds(tour, AddYearFilter("", year), frmMain->state().OrderBy),
                       years->currentText());
        tour.require(window->pcMain()->activePage() == List(tour), "the list page is not the active one");
        // The count label must agree with the row count of ListTable, the table just loaded.
        tour.require(window->lblCountInfo()->text() ==
                         QString("Кол-во записей: %1").arg(ListTable->RowCount()),
                     "the count reads " + window->lblCountInfo()->text());
    }
    tour.shot("case-list-coloured-rows");
}

TOUR_STEP(21, "the case list for each filter")
{
    QComboBox* filter = List(tour)->cbbFilter();
    for (int kind = 0; kind < filter->count(); ++kind) {
        filter->setCurrentIndex(kind);
        frmMain->caseListPage()->LoadList();
        std::string sql;
        AddRecsFilter(sql, kind);
        // AddRecsFilter writes either nothing or a clause starting with " WHERE ". That prefix is
        // cut off because ServerIds adds its own through AddWhere, so " WHERE x" becomes "x".
        const std::string condition = sql.empty() ? std::string() : sql.substr(std::string(" WHERE ").size());
        RequireSameIds(tour, ShownIds(tour), ServerIds(tour, condition, frmMain->state().OrderBy),
                       filter->currentText());
    }
    // The filter goes back to 0 and the list is reloaded, so later steps see the unfiltered list.
    filter->setCurrentIndex(0);
    frmMain->caseListPage()->LoadList();
}

TOUR_STEP(22, "each sort order in both directions")
{
    // Each of the four sort kinds is pressed twice so that both directions get checked. OrderBy is
    // added to the failure text to show which direction was in force.
    for (int kind = 0; kind < 4; ++kind) {
        for (int twice = 0; twice < 2; ++twice) {
            ToggleSortMenu();
            // A button is pressed only once the drop-down is fully opaque, and the next round
            // waits until it is fully transparent again, since a press closes it.
            tour.waitFor([]() { return AlphaBlendValue(frmMenuSort) == 255; },
                         "the sort drop-down does not open");
            frmMenuSort->orderButton(kind)->click();
            RequireSameIds(tour, ShownIds(tour), ServerIds(tour, "", frmMain->state().OrderBy),
                           frmMenuSort->orderButton(kind)->text() +
                               QString::fromStdString(frmMain->state().OrderBy));
            tour.waitFor([]() { return AlphaBlendValue(frmMenuSort) == 0; },
                         "the sort drop-down does not close");
        }
    }
}

TOUR_STEP(23, "a search by a name")
{
    TSQLTableToGrid* grid = Grid(tour);
    // At least two rows are needed, and the first must have a case behind it.
    tour.require(grid->GridRowCount() >= 2 && grid->TableRow(1) > 0, "the list is too short to search in");
    // The surname comes from column 1 of the middle row, for example row 4 of 9. The cursor goes
    // to row 1 so that the search has to move it.
    const QString surname = grid->CellText(1, grid->GridRowCount() / 2);
    grid->SetCurrentRow(1);
    Activate(tour);
    List(tour)->dgList()->setFocus();
    // Only the first four characters are typed, so the search must match on a prefix.
    TypeInto(List(tour)->dgList(), surname.left(4));
    tour.waitFor([&]() { return grid->CellText(1, grid->CurrentRow()).startsWith(surname.left(4)); },
                 "the cursor does not stand on a case named " + surname.left(4));
    CaseListPage* page = List(tour);
    tour.waitFor(
        [page]() {
            // The panel counts as open once it stands at searchOpenLine and has stopped moving;
            // the picture is taken only then.
            return page->pnlSearch()->y() == page->searchOpenLine() && !IsAnimating(page->pnlSearch());
        },
        "the search panel does not open");
    tour.shot("case-list-search-panel");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter in the search field must close the panel and bring it back to searchClosedLine.
    QCoreApplication::sendEvent(List(tour)->edtSearch(), &enter);
    WaitAnimations(tour, List(tour)->pnlSearch());
    tour.require(List(tour)->pnlSearch()->y() == List(tour)->searchClosedLine(),
                 "the search panel stays open");
}

TOUR_STEP(24, "a search by a record number")
{
    TSQLTableToGrid* grid = Grid(tour);
    // For 9 rows the target is row 4, which the cursor on row 1 can reach only through the search.
    const int target = grid->GridRowCount() / 3 + 1;
    const std::int64_t id = grid->Table().GetAsInteger(grid->TableRow(target), 0);
    grid->SetCurrentRow(1);
    Activate(tour);
    List(tour)->dgList()->setFocus();
    TypeInto(List(tour)->dgList(), "№" + QString::number(id));
    tour.waitFor([&]() { return grid->CurrentRow() == target; },
                 QString("the cursor does not stand on case %1").arg(id));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape must put the cursor back on row 1, where it stood before the search.
    QCoreApplication::sendEvent(List(tour)->edtSearch(), &escape);
    tour.require(grid->CurrentRow() == 1, "Esc does not put the cursor back");
    WaitAnimations(tour, List(tour)->pnlSearch());
}

TOUR_STEP(25, "the side menu opens and closes")
{
    TfrmMain* window = tour.window();
    SideMenu* menu = window->pnlMenu();
    ToggleMenu();
    WaitAnimations(tour, menu);
    // When open, the menu's right edge stands 10 pixels inside the window: x is 740 in a window
    // 1000 wide with a menu 250 wide. When closed, the menu starts at the window's right edge.
    tour.require(menu->x() == window->width() - menu->width() - 10, "the side menu does not open");
    tour.shot("case-list-side-menu");
    ToggleMenu();
    WaitAnimations(tour, menu);
    tour.require(menu->x() == window->width(), "the side menu does not close");
}

TOUR_STEP(26, "the sort drop-down opens and closes")
{
    ToggleSortMenu();
    tour.waitFor([]() { return AlphaBlendValue(frmMenuSort) == 255 && !frmMenuSort->isAnimating(); },
                 "the sort drop-down does not open");
    // When open, the drop-down's top must lie 128 pixels below the window's top.
    tour.require(frmMenuSort->y() == tour.window()->y() + 128, "the sort drop-down does not slide down");
    tour.shot("case-list-sort-drop-down");
    ToggleSortMenu();
    tour.waitFor([]() { return AlphaBlendValue(frmMenuSort) == 0 && !frmMenuSort->isAnimating(); },
                 "the sort drop-down does not close");
    // Being transparent is not enough: a closed drop-down must also be hidden.
    tour.require(frmMenuSort->isHidden(), "a closed sort drop-down stays on the screen");
}
