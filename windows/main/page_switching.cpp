#include "windows/main/page_switching.h"

#include <QComboBox>
#include <QTableView>
#include <QToolButton>

#include "records/constants.h"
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
#include "windows/pages/server_reason.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/pages/stocks.h"
#include "windows/pages/treatments.h"
#include "windows/pages/work_list.h"
#include "windows/widgets/button_tag.h"
#include "windows/widgets/period_frame.h"

std::uint8_t CurrentMode = 0;

namespace {

// The common opening of a page that replaces the list: the list's tab hidden, the
// page's shown, the page active, the header.
void openPage(Page page, const char* header, bool withSave)
{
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
    frmMain->setTabVisible(Page::List, false);
    frmMain->setTabVisible(Page::DataPat, true);
    frmMain->setTabVisible(Page::DataInfo, true);
    if (newCase) {
        ShowPanelHeader(QStringLiteral("Добавление данных"), true);
        PrepareNewCase();
    } else {
        ShowPanelHeader(QStringLiteral("Изменение данных"), true);
        FillFormFromRecord();
    }
    FinishFormPreparation();
}

} // namespace

void ClientControl(std::uint8_t mode)
{
    CurrentMode = mode;
    switch (mode) {
    case 0:
    case 1: openCaseForm(mode == 0); break;
    case 2: DeleteRecord(); break;
    case 3:
        openPage(Page::Setting, "Настройки", true);
        frmMain->settingsPage()->load(); // the stored reporting year
        LoadRemaining();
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
        ShowPatientInfo();
        break;
    case 8: openReportPage(Page::Export, frmMain->exportPage()->frExportOP(), nullptr, "Экспорт"); break;
    case 9:
        openPage(Page::Work, "Сведения о работе", false);
        LoadWorkList();
        break;
    case 10:
        openPage(Page::Obrab, "Обработки", true);
        LoadObrab();
        break;
    default: break; // no page
    }
}

void ClientControlClick(QObject* sender) { ClientControl(static_cast<std::uint8_t>(Tag(sender) & 0xFF)); }

void ClientSave()
{
    switch (CurrentMode) {
    case 0:
        if (ValidateForm())
            SaveRecord(true);
        break;
    case 1:
        if (ValidateForm())
            SaveRecord(false);
        break;
    case 3:
        if (!SetMOOption("CurrentYear",
                         std::int64_t{frmMain->settingsPage()->cbbCurrentYear()->currentIndex()})) {
            ShowServerFailure(QStringLiteral("Отчетный период не сохранён."), *Client,
                              QStringLiteral("Отчетный период: сервер не подтвердил сохранение."));
            return; // the page stays open with what was chosen
        }
        if (!SaveRemaining())
            return; // the page stays open with what was typed
        frmMain->setTabVisible(Page::Setting, false);
        ClientCancelClick();
        LoadList();
        SetProgramTitle(QString::fromStdString(ProgramTitle), ClientVersion);
        break;
    case 10:
        if (!SaveObrab())
            return;
        frmMain->setTabVisible(Page::Obrab, false);
        ClientCancelClick();
        break;
    default: break;
    }
}

void dgListDblClick()
{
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
        QObject::connect(button, &QToolButton::clicked, window,
                         [button]() { GuardedCall([button]() { ClientControlClick(button); }); });
    }
    QObject::connect(window->pnlTitle()->btnSave(), &QToolButton::clicked, window,
                     []() { GuardedCall([]() { ClientSave(); }); });
    QObject::connect(list->dgList(), &QTableView::doubleClicked, window,
                     []() { GuardedCall([]() { dgListDblClick(); }); });
}
