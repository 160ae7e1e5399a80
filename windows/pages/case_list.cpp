#include "windows/pages/case_list.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

#include <memory>
#include <string>

#include "records/constants.h"
#include "server_link/connection.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/client_app.h"
#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/pages/case_list_colors.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_list_query.h"
#include "windows/pages/record_search.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/settings_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/page_control.h"

namespace {

// A session the server no longer knows is told as such, with a new login.
void ShowLoadFailure()
{
    const QString what = QStringLiteral("Список случаев не загружен.");
    if (Client)
        ShowServerFailure(what, *Client);
    else
        ShowErrorText(what + QStringLiteral("\nнет связи с сервером"));
}

// Keeps the count label at the bottom right of the page frame, by the tabs.
class BottomRightAnchor : public QObject {
public:
    BottomRightAnchor(QLabel* label, QWidget* frame) : QObject(label), m_label(label), m_frame(frame)
    {
        frame->installEventFilter(this);
        place();
    }
    void place()
    {
        m_label->adjustSize();
        m_label->move(m_frame->width() - m_label->width() - 10, m_frame->height() - m_label->height() - 8);
        m_label->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QWidget* m_frame;
};

void ShowCount(int count)
{
    QLabel* label = frmMain->lblCountInfo();
    label->setText(QString::fromStdString(ListCountText(count)));
    // One anchor per label; it goes with the label's window.
    static QPointer<BottomRightAnchor> anchor;
    if (anchor.isNull() || anchor->parent() != label)
        anchor = new BottomRightAnchor(label, frmMain->pnlHolderBG());
    anchor->place();
    label->show();
}

// The colour rules paint whole rows; the header is never tinted.
void ClientDrawCellBackground(const TSQLTableToGrid::CellDraw& cell, QColor& brush)
{
    if (cell.gridRow == 0)
        return;
    if (const std::optional<QColor> colour = ListRowColor(ListTable.get(), cell.tableRow, cell.gridRow,
                                                          cell.selected))
        brush = *colour;
}

} // namespace

void LoadList()
{
    CaseListPage* page = frmMain->caseListPage();
    const QString year = frmMain->settingsPage()->cbbCurrentYear()->currentText();
    const std::string sql = ListStatement(year.toStdString(), page->cbbFilter()->currentIndex(), OrderBy);
    std::shared_ptr<TSQLTable> table = Client ? std::shared_ptr<TSQLTable>(Client->ExecuteList(sql))
                                              : nullptr;
    if (!table) {
        ShowLoadFailure();
        return;
    }
    QTableView* grid = page->dgList();
    TSQLTableToGrid* previous = TSQLTableToGrid::From(grid);
    const int rememberedRow = previous != nullptr ? std::max(previous->CurrentRow(), 1) : 1;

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
    adapter->SetCurrentRow(CurrentMode == 0 ? lastRow : std::min(rememberedRow, lastRow));
    adapter->OnKeyPress = [](QChar key) { GuardedCall([key]() { SearchFromListKey(key); }); };

    ShowCount(ListTable->RowCount());
    UpdateRecordButtons();       // edit, delete and information only while the list has rows
    frmMain->pcMain()->update(); // painted with the next event, not inside the load
    frmMain->setTabVisible(Page::List, true);
    frmMain->setActivePage(Page::List);
}

bool UpdateRecordButtons(const TSQLTable* table, QToolButton* buttonA, QToolButton* buttonB)
{
    const bool hasRows = table != nullptr && table->RowCount() != 0;
    frmMain->caseListPage()->btnInfo()->setEnabled(hasRows);
    buttonA->setEnabled(hasRows);
    buttonB->setEnabled(hasRows);
    return hasRows;
}

void UpdateRecordButtons()
{
    CaseListPage* page = frmMain->caseListPage();
    UpdateRecordButtons(ListTable.get(), page->btnEdit(), page->btnDel());
}

bool ListValueText(const TSQLTable* table, int field, int row, QString& text)
{
    if (row != 0)
        return false;
    if (table == ListTable.get() && field >= 0 && field < static_cast<int>(ListCaptions.size()))
        text = QString::fromUtf8(ListCaptions[field].data(),
                                 static_cast<qsizetype>(ListCaptions[field].size()));
    return true;
}

void cbbFilterChange() { LoadList(); }
