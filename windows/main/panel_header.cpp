/*
 * Switches the title bar between its normal and page states and slides the side menu in and out.
 * ShowPanelHeader and ClientCancelClick each animate the bar, close and Save holders to their
 * state's colours and rebind the close button through SetCloseAction. Both menu routines first
 * close a fully open sort drop-down, so the drop-down never stays over the side menu.
 */
#include "windows/main/panel_header.h"

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QTableView>
#include <QToolButton>

#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/main/menu_sort.h"
#include "windows/main/side_menu.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_list_page.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"

namespace {

// Each state pairs a title colour with a close-holder colour: normal with red, page state with
// orange.
const QColor TitleNormal(240, 240, 240);
const QColor TitlePage(255, 255, 225);
const QColor CloseNormal(255, 21, 21);
const QColor ClosePage(255, 128, 0);
const QColor SaveOn(128, 255, 0);
const QColor Silver(192, 192, 192);

// The close button's caption and click action, as the title bar's state wants.
void SetCloseAction(const QString& caption, void (*action)())
{
    QToolButton* close = frmMain->pnlTitle()->btnClose();
    close->setText(caption);
    // Dropping every earlier connection first means repeated state changes never stack close
    // actions.
    QObject::disconnect(close, &QToolButton::clicked, nullptr, nullptr);
    QObject::connect(close, &QToolButton::clicked, frmMain, [action]() { GuardedCall(action); });
}

void CloseWindow() { frmMain->btnCloseClick(); }

// The sort drop-down gives way to the side menu only when fully open; one
// half-way through a fade is left to finish.
void CloseOpenSortMenu()
{
    if (frmMenuSort != nullptr && AlphaBlendValue(frmMenuSort) == 255)
        ToggleSortMenu();
}

} // namespace

void ShowPanelHeader(const QString& caption, bool withSave)
{
    HideMenu();
    TitleBar* title = frmMain->pnlTitle();
    // An empty caption keeps the header's current text.
    if (!caption.isEmpty())
        title->lblInfo()->setText(caption);
    SetCloseAction(QStringLiteral("Отмена"), CancelClick);
    AnimateColor(title->pnlCloseHolder(), ClosePage);
    AnimateColor(title, TitlePage);
    if (withSave) {
        title->btnSave()->setEnabled(true);
        title->pnlSaveHolder()->show();
        AnimateColor(title->pnlSaveHolder(), SaveOn);
    }
}

void ClientCancelClick()
{
    PageControl* pages = frmMain->pcMain();
    // All tabs are hidden first, so whatever page was open leaves along with any extra tabs.
    pages->hideAllTabs();
    frmMain->setTabVisible(Page::List, true);
    frmMain->setActivePage(Page::List);
    frmMain->caseListPage()->dgList()->setFocus();
    SetCloseAction(QStringLiteral("Закрыть"), CloseWindow);
    TitleBar* title = frmMain->pnlTitle();
    // Save is faded to silver only when it was on, and its holder hides once that fade ends.
    if (title->btnSave()->isEnabled()) {
        title->btnSave()->setEnabled(false);
        AnimateColor(title->pnlSaveHolder(), Silver, [](QWidget* holder) { holder->hide(); });
    }
    AnimateColor(title->pnlCloseHolder(), CloseNormal);
    // Back to the application's display name, as set at start-up.
    title->lblInfo()->setText(QApplication::applicationDisplayName());
    AnimateColor(title, TitleNormal);
}

void CancelClick() { ClientCancelClick(); }

void ToggleMenu()
{
    CloseOpenSortMenu();
    SideMenu* menu = frmMain->pnlMenu();
    const int w = frmMain->width();
    // Worked number: window 1000 px wide, menu 320 px wide gives an open left edge of 670.
    const int open = w - menu->width() - 10;
    const int left = menu->x();
    // A left edge at neither place means the menu is sliding; the click is ignored.
    if (left != w && left != open)
        return; // on its way
    const bool opening = left == w;
    // The start-up hides the menu for good on the supervisors' road; a page that
    // opens it brings it back.
    menu->show();
    menu->raise();
    AnimateMove(menu, opening ? open : w, false);
    // Both the list's menu button and the menu's close button latch or release together.
    SetButtonDown(frmMain->caseListPage()->btnMenu(), opening);
    SetButtonDown(menu->btnMenuClose(), opening);
}

void HideMenu()
{
    CloseOpenSortMenu();
    SetButtonDown(frmMain->caseListPage()->btnMenu(), false);
    // Always slides to the closed place, even when the menu is already there.
    AnimateMove(frmMain->pnlMenu(), frmMain->width(), false);
}

void ConnectMenuButtons(TfrmMain* window)
{
    CaseListPage* list = window->caseListPage();
    for (QToolButton* button :
         {list->btnMenu(), list->btnMenuAdmin(), list->btnAuditorMenu(), window->pnlMenu()->btnMenuClose()})
        QObject::connect(button, &QToolButton::clicked, window, []() { GuardedCall(ToggleMenu); });
    QObject::connect(list->btnSort(), &QToolButton::clicked, window, []() { GuardedCall(ToggleSortMenu); });
}
