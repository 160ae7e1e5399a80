#include "windows/pages/record_search.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTableView>

#include <memory>
#include <optional>
#include <string>

#include "server_link/sql_table.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/client_state.h"
#include "windows/pages/record_search_query.h"
#include "windows/pages/server_queries.h"
#include "windows/platform/guarded_call.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/key_filters.h"

namespace {

void SetTextColor(QLineEdit* edit, const QColor& color)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
}

// Enter and Esc in the box end the search; every key release searches again.
class SearchBoxKeys : public QObject {
public:
    SearchBoxKeys(CaseListPage* page, QLineEdit* box) : QObject(box), m_page(page)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        CaseListPage* page = m_page;
        if (page->windowGoing()) // its focus moves
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                GuardedCall([page]() { page->dgList()->setFocus(); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                GuardedCall([page]() {
                    if (TSQLTableToGrid* grid = TSQLTableToGrid::From(page->dgList()))
                        grid->SetCurrentRow(page->rowBeforeSearch());
                    page->dgList()->setFocus();
                });
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: GuardedCall([page]() { SearchOnKeyUp(page); }); break;
        case QEvent::FocusIn: GuardedCall([page]() { SearchEditEnter(page); }); break;
        case QEvent::FocusOut: {
            // Another window taking the focus for a while is no leaving of the box:
            // the focus comes back to it with the window, and the panel stays open.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                GuardedCall([page]() { SearchEditExit(page); });
            break;
        }
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CaseListPage* m_page;
};

} // namespace

void SearchFromListKey(CaseListPage* page, QChar key)
{
    if (key == QChar(0x1B) || key == QChar(0x0D))
        return;
    if (page->isActivePage())
        ToggleSearchPanel(page, QString(key));
}

void ToggleSearchPanel(CaseListPage* page, const QString& key)
{
    if (page->searchOpen()) {
        page->slideSearchPanel(false); // the box keeps its text
        return;
    }
    QLineEdit* box = page->edtSearch();
    if (TSQLTableToGrid* grid = TSQLTableToGrid::From(page->dgList()))
        page->setRowBeforeSearch(grid->CurrentRow());
    page->slideSearchPanel(true);
    box->setFocus();
    box->clear();
    box->setText(key);
    box->setCursorPosition(box->text().size());
}

void FilterSearchKey(const CaseListPage* page, QChar& key)
{
    const QString text = page->edtSearch()->text();
    if (text.isEmpty())
        return;
    if (IsAllDigits(text))
        DigitsKeyFilter(key, text);
    else
        NameKeyFilter(key);
}

void SearchOnKeyUp(CaseListPage* page)
{
    emit page->openMenuCloseRequested();
    SearchRecord(page, page->edtSearch()->text());
}

void SearchEditEnter(CaseListPage* page) { SetTextColor(page->edtSearch(), Qt::black); }

void SearchEditExit(CaseListPage* page)
{
    SetTextColor(page->edtSearch(), QColor(192, 192, 192));
    // Leaving the box closes an open panel; it never opens a closed one (the box
    // may get the focus back with the window and lose it again).
    if (page->searchOpen())
        ToggleSearchPanel(page, QString());
}

void SearchRecord(const CaseListPage* page, const QString& text)
{
    const ClientState& state = page->state();
    const std::optional<std::string> sql = SearchStatement(text.toStdString(),
                                                           state.CurrentYear.toStdString(), state.OrderBy);
    if (!sql)
        return;
    const std::unique_ptr<TSQLTable> answer = page->server().ExecuteList(*sql);
    if (!answer || answer->RowCount() < 1 || answer->FieldCount() < 1)
        return;
    const std::int64_t id = answer->GetAsInteger(1, 0);
    if (id == 0)
        return;
    // The row lookup goes through the grid: a title click may have reordered
    // the shown rows. A case the list does not hold puts the cursor on the last row.
    if (TSQLTableToGrid* grid = TSQLTableToGrid::From(page->dgList()))
        grid->SetCurrentRow(grid->GridRowFromID(id));
}

void InstallRecordSearch(CaseListPage* page)
{
    InstallKeyFilter(page->edtSearch(), [page](QChar& key, const QString&) { FilterSearchKey(page, key); });
    new SearchBoxKeys(page, page->edtSearch());
}
