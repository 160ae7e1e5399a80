// Storing the case form on the server and deleting a case.
#include <QTableView>

#include "server_link/globals.h"
#include "windows/dialogs/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/panel_header.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_rules.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_store.h"

namespace {

void showError(const char* what, const std::string& reason)
{
    frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                              QString::fromUtf8(what) + QStringLiteral("\n") + QString::fromStdString(reason));
}

}  // namespace

void SaveRecord(bool newCase)
{
    // Once an add has succeeded the form stands for that case.
    const bool adding = newCase && FormCaseId() == 0;
    std::unique_ptr<TSQLRecs> record;
    if (adding) {
        record = std::make_unique<TSQLRecs>();
        record->MO = NewCaseMO(CurrentMO);
    } else {
        record = LoadCase(FormCaseId());  // keeps MO and Children as stored
    }
    if (!adding && record->ID == 0) {
        showError("Ошибка при изменении записи", LastFailureReason());
        LoadList();
        return;
    }
    FormRecordFromControls(*record);
    if (adding) {
        const CaseWrite result = AddCase(*record);
        if (result.ok)
            BindFormToCase(record->ID);
        else
            showError("Ошибка при добавления записи", result.reason);
    } else {
        const CaseWrite result = UpdateCase(*record);
        if (!result.ok)
            showError("Ошибка при изменении записи", result.reason);
    }
    LoadList();
}

void DeleteRecord()
{
    HideMenu();
    if (frmMessage->ShowModalForm(msgtButton, QStringLiteral("Удаление записи"),
                                  QStringLiteral("Вы действительно хотите удалить выбранную запись?")) != mrOk)
        return;
    const std::unique_ptr<TSQLRecs> record = TSQLRecs::GetCurrent(ListCursorRow());
    if (record->ID != 0) {
        const CaseWrite result = DeleteCase(record->ID);
        if (!result.ok)
            showError("Ошибка при удалении записи", result.reason);
    }
    LoadList();
    frmMain->caseListPage()->dgList()->setFocus();
    UpdateRecordButtons();
}
