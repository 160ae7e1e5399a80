// The work page's list of the organisation's marks and entered cases.
#include <QTableView>

#include "server_link/connection.h"
#include "windows/pages/client_state.h"
#include "windows/pages/daily_mark.h"
#include "windows/pages/server_queries.h"
#include "windows/pages/work_page.h"
#include "windows/platform/sql_table_grid.h"

void WorkPage::LoadWorkList()
{
    // The signal goes out before the query, so a directly connected slot that rereads the year
    // runs first and the query uses whatever CurrentYear then holds.
    if (!m_state.CurrentYearFailure.isEmpty())
        emit currentYearUnread();
    std::unique_ptr<TSQLTable> answer = m_server.ExecuteList(WorkListSql(m_state.CurrentYear.toStdString()));
    if (!answer) {
        m_server.ShowFailure(QStringLiteral("Список работ не прочитан."));
        return;
    }
    // WorkTable is replaced only after a successful query, and WorkValueText answers only for the
    // table held here.
    WorkTable = std::move(answer);
    TSQLTableToGrid* adapter = TSQLTableToGrid::Create(m_grid, WorkTable);
    adapter->OnValueText = WorkValueText;
    adapter->FieldTitleTruncatedNotShownAsHint = true;
    adapter->SetCustomFormat(0, QStringLiteral("dd.mm.yyyy"));
    adapter->SetCustomFormat(1, QStringLiteral("dd.mm.yyyy"));
    adapter->Resize();
    m_grid->setFocus();
}
