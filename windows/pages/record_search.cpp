#include "windows/pages/record_search.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTableView>

#include <memory>
#include <optional>
#include <string>

#include "server_link/connection.h"
#include "windows/main/client_app.h"
#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/main/panel_header.h"
#include "windows/main/side_menu.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/record_search_query.h"
#include "windows/pages/settings_page.h"
#include "windows/platform/sql_table_grid.h"
#include "windows/widgets/key_filters.h"
#include "windows/widgets/page_control.h"

namespace {

CaseListPage* ListPage() { return frmMain != nullptr ? frmMain->caseListPage() : nullptr; }

void SetTextColor(QLineEdit* edit, const QColor& color)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
}

// Enter and Esc in the box end the search; every key release searches again.
class SearchBoxKeys : public QObject {
public:
    explicit SearchBoxKeys(QLineEdit* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (frmMain == nullptr) // the window is going: its focus moves
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                GuardedCall([]() { ListPage()->dgList()->setFocus(); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                GuardedCall([]() {
                    CaseListPage* page = ListPage();
                    if (TSQLTableToGrid* grid = TSQLTableToGrid::From(page->dgList()))
                        grid->SetCurrentRow(page->rowBeforeSearch());
                    page->dgList()->setFocus();
                });
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: GuardedCall([]() { SearchOnKeyUp(); }); break;
        case QEvent::FocusIn: GuardedCall([]() { SearchEditEnter(); }); break;
        case QEvent::FocusOut: {
            // Another window taking the focus for a while is no leaving of the box:
            // the focus comes back to it with the window, and the panel stays open.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                GuardedCall([]() { SearchEditExit(); });
            break;
        }
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void SearchFromListKey(QChar key)
{
    if (key == QChar(0x1B) || key == QChar(0x0D))
        return;
    if (frmMain->pcMain()->activePage() == frmMain->caseListPage())
        ToggleSearchPanel(QString(key));
}

void ToggleSearchPanel(const QString& key)
{
    CaseListPage* page = ListPage();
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

void FilterSearchKey(QChar& key)
{
    const QString text = ListPage()->edtSearch()->text();
    if (text.isEmpty())
        return;
    if (IsAllDigits(text))
        DigitsKeyFilter(key, text);
    else
        NameKeyFilter(key);
}

void SearchOnKeyUp()
{
    SideMenu* menu = frmMain->pnlMenu();
    if (menu->x() != frmMain->width())
        HideMenu();
    SearchRecord(ListPage()->edtSearch()->text());
}

void SearchEditEnter() { SetTextColor(ListPage()->edtSearch(), Qt::black); }

void SearchEditExit()
{
    SetTextColor(ListPage()->edtSearch(), QColor(192, 192, 192));
    // Leaving the box closes an open panel; it never opens a closed one (the box
    // may get the focus back with the window and lose it again).
    if (ListPage()->searchOpen())
        ToggleSearchPanel(QString());
}

void SearchRecord(const QString& text)
{
    const QString year = frmMain->settingsPage()->cbbCurrentYear()->currentText();
    const std::optional<std::string> sql = SearchStatement(text.toStdString(), year.toStdString(), OrderBy);
    if (!sql || !Client)
        return;
    const std::unique_ptr<TSQLTable> answer = Client->ExecuteList(*sql);
    if (!answer || answer->RowCount() < 1 || answer->FieldCount() < 1)
        return;
    const std::int64_t id = answer->GetAsInteger(1, 0);
    if (id == 0)
        return;
    // The row lookup goes through the grid: a title click may have reordered
    // the shown rows. A case the list does not hold puts the cursor on the last row.
    if (TSQLTableToGrid* grid = TSQLTableToGrid::From(ListPage()->dgList()))
        grid->SetCurrentRow(grid->GridRowFromID(id));
}

void InstallRecordSearch(CaseListPage* page)
{
    InstallKeyFilter(page->edtSearch(), [](QChar& key, const QString&) { FilterSearchKey(key); });
    new SearchBoxKeys(page->edtSearch());
}
