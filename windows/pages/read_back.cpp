/*
 * Reads one row by a condition and turns the client's answer into Found, Missing or Failed,
 * keeping apart no row from no answer. ReadBackAdd saves the add's failure before the look-up
 * overwrites the client's last failure. ShowReadBack then either renews an ended session or words
 * one of three outcomes.
 */
#include "windows/pages/read_back.h"

#include "server_link/connection.h"
#include "server_link/rest_client.h"
#include "windows/dialogs/session_renewal.h"
#include "windows/pages/server_reason.h"

RowRead ReadRow(TSQLRecord& record, const std::string& where)
{
    if (Client->Retrieve(where, record))
        return RowRead::Found;
    // A failed Retrieve is Missing only when the call itself did not fail, that is when the server
    // answered without a row.
    return LastCallFailed(*Client) ? RowRead::Failed : RowRead::Missing;
}

AddReadBack ReadBackAdd(TSQLRecord& record, const std::string& where)
{
    AddReadBack result;
    // Must be copied before ReadRow, because the look-up replaces the client's last failure.
    result.add = Client->LastFailure();
    result.row = ReadRow(record, where);
    // lookUp is filled only when the look-up failed; otherwise it keeps its default value.
    if (result.row == RowRead::Failed)
        result.lookUp = Client->LastFailure();
    return result;
}

void ShowReadBack(const AddReadBack& readBack, const AddTexts& texts)
{
    // A look-up that failed because the session ended shows no message once the session is
    // renewed; if renewal does not happen, the message is still shown.
    if (readBack.row == RowRead::Failed && readBack.lookUp.SessionEnded() && RenewSessionIfEnded())
        return;
    // The add's reason without the line on the unknown outcome, which the read-back settles.
    ServerFailure settled = readBack.add;
    // The add's unknown-outcome flag is kept only when the look-up also failed: a Found or Missing
    // result already settles the outcome, so that part of the reason is dropped.
    settled.outcomeUnknown = readBack.row == RowRead::Failed;
    const QString reason = QString::fromStdString(settled.Reason()) + QLatin1Char('.');
    switch (readBack.row) {
    case RowRead::Found:
        ShowNoticeText(texts.stored + '\n' + reason + "\nПроверка нашла " + texts.what + " на сервере.");
        break;
    case RowRead::Missing:
        ShowErrorText(texts.notStored + '\n' + reason + "\nПроверка не нашла " + texts.what + " на сервере.");
        break;
    case RowRead::Failed:
        ShowErrorText(texts.unknown + '\n' + reason + "\nПроверить это на сервере не удалось.\n" +
                      QString::fromStdString(readBack.lookUp.Reason()) + '.');
        break;
    }
}
