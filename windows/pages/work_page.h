#pragma once
// The work page (tsWork): the organisation's daily mark, the statement that it had
// no tick-bite cases on the previous day, and its work list (dgWork): every mark it
// filed and, per visit date, how many cases it entered.

#include <QDateTime>

#include "windows/pages/client_page.h"
#include "windows/platform/seam.h"

class QTableView;
class QToolButton;
class ServerQueries;
class TSQLTable;
struct ClientState;

class WorkPage : public ClientPage {
    Q_OBJECT
public:
    // The organisation and the reporting year come from `state`; the work list
    // is read through `server`.
    WorkPage(ClientState& state, ServerQueries& server, QWidget* parent = nullptr);

    QToolButton* btnMark() const { return m_mark; }
    QTableView* dgWork() const { return m_grid; }

    // The local date and time the daily mark is filed by; tests set the time of day.
    static Seam<QDateTime()>& clockSeam();

    // Files the daily mark: only from 06:00 to 10:00 (the message window says so
    // otherwise and nothing is sent). The mark (Mark 2) is for yesterday; the
    // organisation's mark of that day is updated when the server has one, else a
    // new one added. A lookup or a write that fails is reported with its reason; a
    // new mark whose add went unanswered is looked for on the server, and the
    // message says whether it is there (ShowReadBack). The list is reloaded after
    // every attempt that reached the server.
    void btnMarkClick();

    // Reads the organisation's work list for the reporting year into dgWork; while
    // the stored reporting year is unread, it first asks the window to read it
    // again (currentYearUnread). A query that fails is reported with its reason;
    // the grid then keeps what it showed.
    void LoadWorkList();

signals:
    // As CaseListPage::currentYearUnread.
    void currentYearUnread();

private:
    ClientState& m_state;
    ServerQueries& m_server;
    QToolButton* m_mark;
    QTableView* m_grid;
};

// The adapter's value texts of the work list: the headers from the list captions
// 14 to 16, and the creation time of column 0 as "dd.mm.yyyy" ("отсутствует" for 0).
// False (the adapter's own text) for any other table, column or cell.
bool WorkValueText(const TSQLTable* sender, int fieldIndex, int rowIndex, QString& text);
