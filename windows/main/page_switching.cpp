/*
 * Maps mode numbers to page openings and Save actions. ClientControl stores the mode in
 * CurrentMode before opening anything, and ClientSave later dispatches on that stored mode, so
 * Save always acts for the last switch. ConnectPageSwitching wires each page button to
 * ClientControlClick, which turns the button's tag into the mode. Case forms and most pages hide
 * the list's tab; the patient information page opens beside it.
 */
#include "windows/main/page_switching.h"

#include <QComboBox>
#include <QTableView>
#include <QToolButton>

#include "records/constants.h"
#include "records/data_records.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "windows/main/client_app.h"
#include "windows/main/error_guard.h"
#include "windows/main/main_window.h"
#include "windows/main/panel_header.h"
#include "windows/main/side_menu.h"
#include "windows/main/title_bar.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/export_page.h"
#include "windows/pages/patient_info.h"
#include "windows/pages/patient_info_page.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/pages/stocks.h"
#include "windows/pages/treatments.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/widgets/button_tag.h"
#include "windows/widgets/period_frame.h"

namespace {

// The common opening of a page that replaces the list: the list's tab hidden, the
// page's shown, the page active, the header.
void openPage(Page page, const char* header, bool withSave)
{
    // The list is hidden before the page is shown here; openReportPage uses the opposite order.
    frmMain->setTabVisible(Page::List, false);
    frmMain->setTabVisible(page, true);
    frmMain->setActivePage(page);
    ShowPanelHeader(QString::fromUtf8(header), withSave);
}

// The report pages reset their period first (the statistics page also shows its
// work-report panel, unless for the supervising account) and show their tab
// before hiding the list's.
void openReportPage(Page page, TfrOP* frame, QWidget* workPanel, const char* header)
{
    // Clears the page's begin and end date editors before the page appears.
    ResetPeriod(frame->dedtBegin, frame->dedtEnd);
    if (workPanel != nullptr && CurrentMO != -1)
        workPanel->show();
    frmMain->setTabVisible(page, true);
    frmMain->setTabVisible(Page::List, false);
    frmMain->setActivePage(page);
    ShowPanelHeader(QString::fromUtf8(header), false);
}

void openCaseForm(bool newCase)
{
    // Both case tabs, patient data and case info, open together, and the header always offers
    // Save.
    frmMain->setTabVisible(Page::List, false);
    frmMain->setTabVisible(Page::DataPat, true);
    frmMain->setTabVisible(Page::DataInfo, true);
    CaseForm* form = frmMain->caseForm();
    if (newCase) {
        ShowPanelHeader(QStringLiteral("Добавление данных"), true);
        // A new case starts from a blank form; a change fills the form from the record under the
        // list's cursor.
        form->PrepareNewCase();
    } else {
        ShowPanelHeader(QStringLiteral("Изменение данных"), true);
        form->FillFormFromRecord();
    }
    form->FinishFormPreparation();
    form->OfferListsReload();
}

} // namespace

void ClientControl(std::uint8_t mode)
{
    // Stored before the switch, so delete (2) and unknown modes become CurrentMode too, and
    // ClientSave then does nothing for them.
    frmMain->state().CurrentMode = mode;
    switch (mode) {
    case 0:
    case 1: openCaseForm(mode == 0); break;
    // Delete opens no page and leaves the title bar as it was.
    case 2: frmMain->caseForm()->DeleteRecord(); break;
    case 3:
        openPage(Page::Setting, "Настройки", true);
        frmMain->settingsPage()->load(); // the stored reporting year
        // Runs after load, so the reload offer sees the stored reporting year.
        frmMain->offerYearReload();
        LoadRemaining(*frmMain->settingsPage(), frmMain->state());
        break;
    case 4: openPage(Page::About, "О программе", false); break;
    case 5:
        openReportPage(Page::Statistics, frmMain->statisticsPage()->frStatOP(),
                       frmMain->statisticsPage()->pnlStatWork(), "Статистика");
        break;
    case 6: openPage(Page::Help, "Помощь по программе", false); break;
    case 7:
        // The list keeps its tab beside the information.
        frmMain->setTabVisible(Page::Info, true);
        frmMain->setActivePage(Page::Info);
        ShowPanelHeader(QStringLiteral("Информация о пациенте"), false);
        // The information page is filled from the case the form loads for the list's current row.
        ShowPatientInfo(*frmMain->patientInfoPage(), *frmMain->caseForm()->LoadListCase());
        break;
    case 8: openReportPage(Page::Export, frmMain->exportPage()->frExportOP(), nullptr, "Экспорт"); break;
    case 9:
        openPage(Page::Work, "Сведения о работе", false);
        frmMain->workPage()->LoadWorkList();
        break;
    case 10:
        openPage(Page::Obrab, "Обработки", true);
        LoadObrab(*frmMain->treatmentsPage(), frmMain->state());
        break;
    default: break; // no page
    }
}

// Only the tag's low byte counts: a tag of 266 gives mode 10.
void ClientControlClick(QObject* sender) { ClientControl(static_cast<std::uint8_t>(Tag(sender) & 0xFF)); }

void ClientSave()
{
    CaseForm* form = frmMain->caseForm();
    switch (frmMain->state().CurrentMode) {
    case 0:
        // A form that fails validation stores nothing and stays open; one that passes also stays
        // open.
        if (form->ValidateForm())
            form->SaveRecord(true);
        break;
    case 1:
        if (form->ValidateForm())
            form->SaveRecord(false);
        break;
    case 3:
        // The box's index, not its text, is what gets stored as CurrentYear.
        if (!SetMOOption("CurrentYear",
                         std::int64_t{frmMain->settingsPage()->cbbCurrentYear()->currentIndex()})) {
            ShowServerFailure(QStringLiteral("Отчетный период не сохранён."), *Client,
                              QStringLiteral("Отчетный период: сервер не подтвердил сохранение."));
            return; // the page stays open with what was chosen
        }
        frmMain->state().CurrentYearFailure.clear(); // what the page shows is stored now
        if (!SaveRemaining(*frmMain->settingsPage(), frmMain->state()))
            return; // the page stays open with what was typed
        // Only after both stores succeed does the settings page close, return to the list, reload
        // it and retitle the window.
        frmMain->setTabVisible(Page::Setting, false);
        ClientCancelClick();
        frmMain->caseListPage()->LoadList();
        SetProgramTitle(QString::fromStdString(ProgramTitle), ClientVersion);
        break;
    case 10:
        if (!SaveObrab(*frmMain->treatmentsPage(), frmMain->state()))
            return;
        frmMain->setTabVisible(Page::Obrab, false);
        ClientCancelClick();
        break;
    default: break;
    }
}

void dgListDblClick()
{
    // Takes the same path as pressing Edit, so the case opens in mode 1.
    if (ListTable && ListTable->RowCount() > 0)
        ClientControlClick(frmMain->caseListPage()->btnEdit());
}

void ConnectPageSwitching(TfrmMain* window)
{
    const CaseListPage* list = window->caseListPage();
    const SideMenu* menu = window->pnlMenu();
    for (QToolButton* button :
         {list->btnAdd(), list->btnEdit(), list->btnDel(), list->btnInfo(), list->btnInfoAdmin(),
          menu->btnStatistics(), menu->btnExport(), menu->btnHelp(), menu->btnAbout(), menu->btnWork(),
          menu->btnObrab(), menu->btnSetting()}) {
        // Each button passes itself as sender, so its own tag picks the mode.
        QObject::connect(button, &QToolButton::clicked, window,
                         [button]() { GuardedCall([button]() { ClientControlClick(button); }); });
    }
    QObject::connect(window->pnlTitle()->btnSave(), &QToolButton::clicked, window,
                     []() { GuardedCall([]() { ClientSave(); }); });
    // A list request to open a case takes the same path as the Edit button.
    QObject::connect(list, &CaseListPage::caseOpenRequested, window,
                     [list]() { ClientControlClick(list->btnEdit()); });
}
