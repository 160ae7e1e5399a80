// Storing the case form on the server and deleting a case.
#include <QTableView>

#include "server_link/globals.h"
#include "windows/dialogs/message_window.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_form_rules.h"
#include "windows/pages/case_list.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_store.h"
#include "windows/pages/client_state.h"
#include "windows/pages/read_back.h"
#include "windows/pages/server_reason.h"

void CaseForm::SaveRecord(bool newCase)
{
    // Once an add has succeeded the form stands for that case.
    const bool adding = newCase && FormCaseId() == 0;
    if (adding && FormAddUnresolved() && !ConfirmAddAgain())
        return; // nothing sent; the form stays as it is
    std::unique_ptr<TSQLRecs> record;
    if (adding) {
        record = std::make_unique<TSQLRecs>();
        record->MO = NewCaseMO(m_state.CurrentMO);
    } else {
        record = LoadCase(FormCaseId()); // keeps MO and Children as stored
    }
    if (!adding && record->ID == 0) {
        // The case is gone from the server, or the server did not give it.
        const std::string reason = LastFailureReason();
        ShowCaseError(QStringLiteral("Ошибка при изменении записи"),
                      reason.empty() ? std::string("Запись не найдена на сервере.") : reason);
        m_list->LoadList();
        return;
    }
    FormRecordFromControls(*record);
    CaseWrite result = adding ? AddCase(*record) : UpdateCase(*record);
    if (result.ok && adding)
        BindFormToCase(record->ID);
    if (!result.ok && adding && result.unknown)
        result.ok = ReadBackAddedCase(*record);
    else if (!result.ok)
        ShowCaseError(adding ? QStringLiteral("Ошибка при добавления записи")
                             : QStringLiteral("Ошибка при изменении записи"),
                      result.reason);
    // The list shows what the server holds, also after a write of unknown outcome;
    // after a failure the form stays in front with what was typed.
    QWidget* shown = m_place->isVisible() ? static_cast<QWidget*>(m_place) : m_patient;
    m_list->LoadList();
    if (!result.ok)
        emit pageRequested(shown);
}

bool CaseForm::ReadBackAddedCase(TSQLRecs& sent)
{
    const AddReadBack readBack = ReadBackAdd(sent, AddedCaseCondition(sent));
    if (readBack.row == RowRead::Found)
        BindFormToCase(sent.ID);
    else if (readBack.row == RowRead::Failed)
        NoteFormAddUnresolved();
    ShowReadBack(readBack, {QStringLiteral("Запись сохранена под номером %1.").arg(sent.ID),
                            QStringLiteral("Ошибка при добавления записи"),
                            QStringLiteral("Ошибка при добавления записи"), QStringLiteral("запись")});
    return readBack.row == RowRead::Found;
}

bool CaseForm::ConfirmAddAgain() const
{
    return frmMessage->ShowQuestion(
               QStringLiteral("Внимание"),
               QStringLiteral(
                   "Неизвестно, сохранена ли запись при прошлом нажатии «Сохранить»: сервер не "
                   "ответил, а проверить не удалось.\nОтправить её ещё раз? Если она уже сохранена, "
                   "на сервере будут две одинаковые записи."),
               QStringLiteral("Отправить")) == mrOk;
}

void CaseForm::DeleteRecord()
{
    emit menuCloseRequested();
    if (frmMessage->ShowModalForm(msgtButton, QStringLiteral("Удаление записи"),
                                  QStringLiteral("Вы действительно хотите удалить выбранную запись?")) !=
        mrOk)
        return;
    const std::unique_ptr<TSQLRecs> record = LoadListCase();
    if (record->ID != 0) {
        const CaseWrite result = DeleteCase(record->ID);
        if (!result.ok)
            ShowCaseError(QStringLiteral("Ошибка при удалении записи"), result.reason);
    }
    m_list->LoadList();
    m_list->dgList()->setFocus();
    m_list->UpdateRecordButtons();
}
