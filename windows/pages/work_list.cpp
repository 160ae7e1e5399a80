#include "windows/pages/work_list.h"

#include <QComboBox>
#include <QTableView>

#include "server_link/connection.h"
#include "windows/main/main_window.h"
#include "windows/pages/daily_mark.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/work_page.h"
#include "windows/platform/sql_table_grid.h"

void LoadWorkList()
{
    WorkPage* page = frmMain->workPage();
    const std::string year = frmMain->settingsPage()->cbbCurrentYear()->currentText().toStdString();
    std::unique_ptr<TSQLTable> answer = Client->ExecuteList(WorkListSql(year));
    if (!answer) {
        ShowServerFailure(QStringLiteral("Список работ не прочитан."), *Client);
        return;
    }
    WorkTable = std::move(answer);
    TSQLTableToGrid* adapter = TSQLTableToGrid::Create(page->dgWork(), WorkTable);
    adapter->OnValueText = WorkValueText;
    adapter->FieldTitleTruncatedNotShownAsHint = true;
    adapter->SetCustomFormat(0, QStringLiteral("dd.mm.yyyy"));
    adapter->SetCustomFormat(1, QStringLiteral("dd.mm.yyyy"));
    adapter->Resize();
    page->dgWork()->setFocus();
}
