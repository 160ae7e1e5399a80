#pragma once
// The case list page (tsList): the button bar tsClient (add, change, delete,
// patient information, sort, menu; the administrator's and auditor's buttons
// stay hidden), the filter strip pnlFilters with the list filter cbbFilter, the
// grid dgList, and the search panel pnlSearch over the grid's bottom right corner.
//
// The search panel rests on one of two lines: closed, its top is the page's
// bottom edge (out of view); open, 64 px higher. A panel on its way counts as
// what it was sent to be, so that keys typed faster than the slide find it in
// the state they expect. It keeps to its line as the page resizes.
//
// The page reads its cases through the server queries it is given, in the order
// and for the reporting year of the client state; what only the window can do (the
// count of cases, showing the list, opening a case, closing the side menu) it asks
// for by its signals.

#include <cstdint>

#include "windows/pages/client_page.h"

struct ClientState;
class ServerQueries;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

class CaseListPage : public ClientPage {
    Q_OBJECT
public:
    CaseListPage(ClientState& state, ServerQueries& server, QWidget* parent = nullptr);

    ClientState& state() const { return m_state; }
    ServerQueries& server() const { return m_server; }

    // Reads the cases of the reporting year (CurrentYear), narrowed by the list
    // filter and ordered by OrderBy, into ListTable and shows them in dgList; puts
    // the cursor on the last row while CurrentMode is 0, else on the row number it
    // stood on (or the last row of a shorter list); reports the count, enables the
    // record buttons while the list has rows (UpdateRecordButtons) and asks to be
    // shown. While the stored reporting year is unread, it first asks the window
    // to read it again (currentYearUnread). A failed query keeps the table the grid shows as ListTable, changes
    // nothing on the page and shows the reason once in the message window.
    void LoadList();
    // Enables btnInfo, btnEdit and btnDel when ListTable has at least one row, else
    // disables them; true when it has rows.
    bool UpdateRecordButtons();
    // The list filter's change: LoadList.
    void cbbFilterChange() { LoadList(); }
    // The ID of the case under the list's cursor; 0 when the list shows none.
    std::int64_t currentCaseId() const;

    // The window is going: the search box no longer acts on its focus and keys.
    void setWindowGoing() { m_windowGoing = true; }
    bool windowGoing() const { return m_windowGoing; }

    QTableView* dgList() const { return m_grid; }
    QToolButton* btnAdd() const { return m_add; }
    QToolButton* btnEdit() const { return m_edit; }
    QToolButton* btnDel() const { return m_delete; }
    QToolButton* btnInfo() const { return m_info; }
    QToolButton* btnSort() const { return m_sort; }
    QToolButton* btnMenu() const { return m_menu; }
    QToolButton* btnInfoAdmin() const { return m_infoAdmin; }
    QToolButton* btnMenuAdmin() const { return m_menuAdmin; }
    QToolButton* btnAuditorMenu() const { return m_auditorMenu; }
    QWidget* pnlFilters() const { return m_filters; }
    QComboBox* cbbFilter() const { return m_filter; }
    QWidget* pnlSearch() const { return m_search; }
    QLabel* Label5() const { return m_searchHint; }
    QLineEdit* edtSearch() const { return m_searchBox; }

    // The search panel's tops: closed (the page's bottom edge) and open.
    int searchClosedLine() const { return height(); }
    int searchOpenLine() const { return height() - SearchPanelHeight; }
    // Whether the panel is open, or on its way to open; and sending it there.
    bool searchOpen() const { return m_searchOpen; }
    void slideSearchPanel(bool open);
    // The grid row the cursor stood on when the search panel last opened.
    int rowBeforeSearch() const { return m_rowBeforeSearch; }
    void setRowBeforeSearch(int row) { m_rowBeforeSearch = row; }

    static constexpr int SearchPanelWidth = 312;
    static constexpr int SearchPanelHeight = 64;

signals:
    // A double click on a list with rows: the case under the cursor is to open.
    void caseOpenRequested(std::int64_t id);
    // LoadList read `count` cases.
    void caseCountChanged(int count);
    // LoadList has filled the grid: the list's tab is to show, the page active.
    void listShown();
    // A key was released in the search box: an open side menu is to close.
    void openMenuCloseRequested();
    // LoadList is about to read by a reporting year that could not be read from
    // the server (ClientState::CurrentYearFailure): the window is to offer to read
    // it again.
    void currentYearUnread();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ClientState& m_state;
    ServerQueries& m_server;
    QTableView* m_grid;
    QToolButton* m_add;
    QToolButton* m_edit;
    QToolButton* m_delete;
    QToolButton* m_info;
    QToolButton* m_sort;
    QToolButton* m_menu;
    QToolButton* m_infoAdmin;
    QToolButton* m_menuAdmin;
    QToolButton* m_auditorMenu;
    QWidget* m_filters;
    QComboBox* m_filter;
    QWidget* m_search;
    QLabel* m_searchHint;
    QLineEdit* m_searchBox;
    int m_rowBeforeSearch = 1;
    bool m_searchOpen = false;
    bool m_windowGoing = false;
};
