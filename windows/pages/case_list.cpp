/*
 * Loads the case list from the server into the grid and keeps the record buttons and row colours
 * in step with it. LoadList builds the statement from the current year, the filter index and the
 * ordering. It swaps the shared ListTable for the answer and attaches a new grid adapter. That
 * adapter takes titles from ListValueText and row backgrounds from ListRowColor. currentCaseId
 * reads the id column of the grid's current row.
 */
#include "windows/pages/case_list.h"

#include <QComboBox>
#include <QTableView>
#include <QToolButton>

#include <memory>
#include <string>

#include "records/constants.h"
#include "server_link/connection.h"
#include "windows/pages/case_list_colors.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_list_query.h"
#include "windows/pages/client_state.h"
#include "windows/pages/record_search.h"
#include "windows/pages/server_queries.h"
#include "windows/platform/guarded_call.h"
#include "windows/platform/sql_table_grid.h"

namespace {

// The colour rules paint whole rows; the header is never tinted.
void ClientDrawCellBackground(const TSQLTableToGrid::CellDraw& cell, QColor& brush)
{
    // Grid row 0 is the adapter's header row.
    if (cell.gridRow == 0)
        return;
    if (const std::optional<QColor> colour = ListRowColor(ListTable.get(), cell.tableRow, cell.gridRow,
                                                          cell.selected))
        brush = *colour;
}

} // namespace

void CaseListPage::LoadList()
{
    // The unread year is only reported; the list is still built from whatever CurrentYear holds.
    if (!m_state.CurrentYearFailure.isEmpty())
        emit currentYearUnread();
    const std::string sql = ListStatement(m_state.CurrentYear.toStdString(), m_filter->currentIndex(),
                                          m_state.OrderBy);
    std::shared_ptr<TSQLTable> table = m_server.ExecuteList(sql);
    // A failed query leaves the previous table, adapter and buttons as they were.
    if (!table) {
        m_server.ShowFailure(QStringLiteral("Список случаев не загружен."));
        return;
    }
    QTableView* grid = m_grid;
    TSQLTableToGrid* previous = TSQLTableToGrid::From(grid);
    // Read before the new adapter replaces the old one; rows below 1 become 1, the first data row.
    const int rememberedRow = previous != nullptr ? std::max(previous->CurrentRow(), 1) : 1;

    // Set before Create, because ListValueText and the cell painter compare against ListTable and
    // must see the new table.
    ListTable = table;
    TSQLTableToGrid* adapter = TSQLTableToGrid::Create(grid, ListTable);
    adapter->SetFieldType("dateizvl", TSQLFieldType::sftDateTime, 7);
    adapter->SetFieldType("datevakzin", TSQLFieldType::sftDateTime, 5);
    adapter->SetFieldType("dateimmunog", TSQLFieldType::sftDateTime, 5);
    adapter->SetFieldType("zabolKlesh", TSQLFieldType::sftUTF8Text, 0);
    adapter->SetFieldType("zabol", TSQLFieldType::sftUTF8Text, 0);
    adapter->SetFieldType("lab", TSQLFieldType::sftUTF8Text, 0);
    adapter->SetFieldType("mo", TSQLFieldType::sftInteger, 0);
    adapter->OnValueText = ListValueText;
    adapter->OnHintText = ListValueText;
    adapter->SetOnDrawCellBackground(ClientDrawCellBackground);
    adapter->FieldTitleTruncatedNotShownAsHint = true;
    adapter->SetAlign(4, TAlignment::alCenter);
    adapter->SetCustomFormat(6, QStringLiteral("dd.mm.yyyy"));
    adapter->SetCustomFormat(7, QStringLiteral("dd.mm.yyyy hh:mm"));
    adapter->Resize();

    const int lastRow = adapter->GridRowCount();
    // Mode 0 jumps to the last row; otherwise the remembered row is capped at the row count, e.g.
    // 40 with 25 rows gives 25.
    adapter->SetCurrentRow(m_state.CurrentMode == 0 ? lastRow : std::min(rememberedRow, lastRow));
    // Each key pressed on the grid starts a record search, run inside GuardedCall.
    adapter->OnKeyPress = [this](QChar key) { GuardedCall([this, key]() { SearchFromListKey(this, key); }); };

    emit caseCountChanged(ListTable->RowCount());
    UpdateRecordButtons(); // edit, delete and information only while the list has rows
    emit listShown();
}

bool CaseListPage::UpdateRecordButtons()
{
    // A null table (nothing loaded yet) counts as having no rows.
    const bool hasRows = ListTable != nullptr && ListTable->RowCount() != 0;
    m_info->setEnabled(hasRows);
    m_edit->setEnabled(hasRows);
    m_delete->setEnabled(hasRows);
    return hasRows;
}

std::int64_t CaseListPage::currentCaseId() const
{
    const TSQLTableToGrid* grid = TSQLTableToGrid::From(m_grid);
    if (grid == nullptr)
        return 0;
    const TSQLTable& table = grid->Table();
    const int row = grid->CurrentTableRow();
    const int column = table.FieldIndex("id");
    // 0 when there is no adapter, no id column, or a current row outside 1..RowCount.
    return row >= 1 && row <= table.RowCount() && column >= 0 ? table.GetAsInteger(row, column) : 0;
}

bool ListValueText(const TSQLTable* table, int field, int row, QString& text)
{
    if (row != 0)
        return false;
    // Captions are set only for ListTable's columns that ListCaptions covers; any other row 0
    // still returns true with the text untouched.
    if (table == ListTable.get() && field >= 0 && field < static_cast<int>(ListCaptions.size()))
        text = QString::fromUtf8(ListCaptions[field].data(),
                                 static_cast<qsizetype>(ListCaptions[field].size()));
    return true;
}
