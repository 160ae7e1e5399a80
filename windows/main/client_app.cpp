/*
 * Takes the main window through its life through the global frmMain, keeping no state of its own.
 * ClientCreate sets the window up after it is built. ClientPrepare arranges the tabs after login,
 * and the main window also registers it as the session renewal's action for a login into another
 * organisation. ClientActivate runs on each activation, ClientShow on show and ClientOnClose on
 * the close button. SetProgramTitle and AdjustSortButton serve activation, and SetControlsColor
 * colours the case form's required inputs.
 */
#include "windows/main/client_app.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include "records/constants.h"
#include "server_link/globals.h"
#include "sql/sort_orders.h"
#include "sql/value_texts.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/side_menu.h"
#include "windows/pages/about_page.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/export_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/language_setting.h"
#include "windows/platform/screens.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/button_tag.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/period_frame.h"
#include "windows/widgets/time_edit.h"

void ClientCreate()
{
    TfrmMain* window = frmMain;
    // The language choice is for the next start; a registry that refuses it is told,
    // and this run goes on.
    const QString languageProblem = LanguageSetting::Record(QStringLiteral("ru"));
    // The problem is shown only when the message window exists; otherwise this run drops it
    // without a word.
    if (!languageProblem.isEmpty() && frmMessage != nullptr)
        frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), languageProblem);

    // The keyboard switch reports its problem into this string, which nothing reads.
    QString ignored;
    SetKeyboardLayout(KeyboardLayout::LangRussian, ignored);

    window->pcMain()->hideAllTabs();

    const CaseListPage* list = window->caseListPage();
    const SideMenu* menu = window->pnlMenu();
    SetTag(list->btnAdd(), 0);
    SetTag(list->btnEdit(), 1);
    SetTag(list->btnDel(), 2);
    SetTag(menu->btnSetting(), 3);
    SetTag(menu->btnAbout(), 4);
    SetTag(menu->btnStatistics(), 5);
    SetTag(menu->btnHelp(), 6);
    SetTag(list->btnInfo(), 7);
    // btnInfo and btnInfoAdmin carry the same tag, 7.
    SetTag(list->btnInfoAdmin(), 7);
    SetTag(menu->btnExport(), 8);
    SetTag(menu->btnWork(), 9);
    SetTag(menu->btnObrab(), 10);

    window->loadPages();

    CaseForm* form = window->caseForm();
    form->BuildControlLists();
    // Passing size() - 1 makes every entry of RequiredControls a candidate. An empty list gives
    // -1, and nothing is coloured.
    SetControlsColor(form->RequiredControls, static_cast<int>(form->RequiredControls.size()) - 1,
                     QColor(160, 210, 255));
    std::string& order = window->state().OrderBy;
    // Written through the reference, so the shared state itself holds the toggled order.
    order = ToggleSortOrder(order, " ORDER BY r.id ?");
}

void SetControlsColor(const QList<QWidget*>& controls, int lastIndex, const QColor& color)
{
    // Stops at lastIndex or at the end of the list, whichever comes first, so a lastIndex past the
    // end reads nothing extra.
    for (int i = 0; i <= lastIndex && i < controls.size(); ++i) {
        QWidget* control = controls.at(i);
        // QDateEdit controls match through their base class, QDateTimeEdit.
        const bool framed = qobject_cast<QLineEdit*>(control) || qobject_cast<QDateTimeEdit*>(control) ||
                            qobject_cast<QComboBox*>(control) || qobject_cast<QPlainTextEdit*>(control);
        if (!framed)
            continue;
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, color);
        control->setPalette(palette);
        // The colour is also kept in the dynamic property "focusColor" for code that reads that
        // property.
        control->setProperty("focusColor", color);
    }
}

void ClientPrepare()
{
    TfrmMain* window = frmMain;
    FitToWorkArea();
    TfrOP* statFrame = window->statisticsPage()->frStatOP();
    TfrOP* exportFrame = window->exportPage()->frExportOP();
    // Both frames get the same basis texts with the first one selected, so statistics and export
    // start alike.
    for (TfrOP* frame : {statFrame, exportFrame}) {
        frame->cbbOPSelector->clear();
        frame->cbbOPSelector->addItems(BasisTexts());
        frame->cbbOPSelector->setCurrentIndex(0);
    }
    window->pnlMenu()->hide();
    window->setTabVisible(Page::Statistics, true);
    ResetPeriod(statFrame->dedtBegin, statFrame->dedtEnd);
    // With CurrentMO at -1 the export period is left untouched, because its tab stays hidden.
    if (CurrentMO == -1) {
        window->statisticsPage()->pnlStatWork()->hide();
        window->setTabVisible(Page::Export, false);
    } else {
        ResetPeriod(exportFrame->dedtBegin, exportFrame->dedtEnd);
        window->setTabVisible(Page::Export, true);
    }
    window->setActivePage(Page::Statistics);
}

void FitToWorkArea() { frmMain->setGeometry(Screens::WorkAreaOf(frmMain)); }

void ClientActivate()
{
    FitToWorkArea();
    SetProgramTitle(QString::fromStdString(ProgramTitle), ClientVersion);
    AdjustSortButton(frmMain->caseListPage()->btnMenu(), frmMain->caseListPage()->btnSort());
}

void SetProgramTitle(const QString& title, float version)
{
    TfrmMain* window = frmMain;
    QLabel* info = window->lblInfo();
    const QString s = title + QString::fromStdString(VersionToText(version));
    // Tested before the early return, so the hint is set on every call while the label is that
    // wide, even when the title is unchanged.
    if (info->width() > 580)
        info->setToolTip(s);
    if (QApplication::applicationDisplayName() == s)
        return;
    QApplication::setApplicationDisplayName(s);
    window->setWindowTitle(s);
    window->aboutPage()->lblPO()->setText(s);
    info->setText(s);
    if (frmMessage != nullptr)
        frmMessage->setWindowTitle(s);
}

void AdjustSortButton(QToolButton* menuButton, QToolButton* sortButton)
{
    // Example: a menu button at x = 500 and a sort button at x = 300 leave 200, so the sort button
    // gets "Сортировка" and width 186. With the sort button at x = 350 the gap is 150, and it
    // becomes a 54-pixel button with no text.
    if (menuButton->x() - sortButton->x() < 190) {
        sortButton->setText(QString());
        sortButton->resize(54, sortButton->height());
    } else {
        sortButton->setText(QStringLiteral("Сортировка"));
        sortButton->resize(186, sortButton->height());
    }
}

void ClientShow()
{
    if (frmMain->pcMain()->activePage() == frmMain->page(Page::List))
        frmMain->caseListPage()->dgList()->setFocus();
}

void ClientOnClose()
{
    // The fade runs to alpha 0 and only then calls close, so closeEvent and the closed signal come
    // after the fade.
    AnimateAlphaBlend(frmMain, 0, [](QWidget* window) { window->close(); });
}
