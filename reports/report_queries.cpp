/*
 * Gives the reports' titles and failure subjects, and runs a report's query through the context's
 * client, turning any failure into the exceptions of server_failure.h. ReportQuery checks for a
 * cancel, then for a client, then for an answer. Its failure paths go through RaiseLastFailure and
 * RaiseFailure, which check for a cancel again first, so a request ended by a cancel raises
 * EReportCancelled instead.
 */
#include "reports/report_queries.h"

#include "reports/report_context.h"
#include "server_link/rest_client.h"
#include "server_link/server_failure.h"

std::string StatReportTitle(int kind)
{
    switch (kind) {
    case 1: return "Оперативная информация (приложение №1)";
    case 2: return "Информацию о местности где произошло нападение клеща (приложение №2)";
    case 3: return "Сведения о лабораторной диагностике (приложение №3)";
    case 4: return "Сведения о наличии противоклещевых средств (приложение №4)";
    case 5: return "Отчёт об акарицидных и дератизационных обработках";
    case 10: return "Отчет о работе медицинских учреждений";
    case 12: return "Отчет для Центра гигиены и эпидемиологии в Тарвенской области";
    // An unknown kind still gets a title, so a failure text always names something.
    default: return "приложение №" + std::to_string(kind);
    }
}

std::string ExportTitle(int mode)
{
    switch (mode) {
    case 2: return "Cписок в Excel файл заболеваний не подтвержденных лабораторно";
    case 3: return "Список в Excel файл с проверкой";
    default: return "Список в Excel файл";
    }
}

std::string StatReportSubject(int kind) { return "Отчёт «" + StatReportTitle(kind) + "»"; }

std::string ExportSubject(int mode) { return "Выгрузка «" + ExportTitle(mode) + "»"; }

void RaiseLastFailure(const ReportContext& context, const std::string& asked)
{
    // a request ended by the cancel is no failure of the server
    context.StopIfCancelled();
    // Without a client there is no last failure to read, so a NoAnswer failure carrying the
    // server's address and its own message stands for it.
    if (!context.client) {
        ServerFailure failure;
        failure.kind = ServerFailure::Kind::NoAnswer;
        failure.address = context.serverAddress;
        failure.message = "соединение с сервером не открыто";
        RaiseServerFailure(asked, failure);
    }
    RaiseFailure(context, asked, context.client->LastFailure());
}

void RaiseFailure(const ReportContext& context, const std::string& asked, ServerFailure failure)
{
    context.StopIfCancelled();
    if (!failure.Failed()) {
        // the call failed without a failed exchange: not expected, but never silent
        failure.kind = ServerFailure::Kind::BadAnswer;
        failure.message = "причина неизвестна";
    }
    RaiseServerFailure(asked, failure);
}

std::unique_ptr<TSQLTable> ReportQuery(const ReportContext& context, const std::string& sql,
                                       const std::string& asked)
{
    context.StopIfCancelled();
    if (!context.client)
        RaiseLastFailure(context, asked);
    std::unique_ptr<TSQLTable> answer = context.client->ExecuteList(sql);
    // A null table means a failed exchange; a table without rows is returned as a valid answer.
    if (!answer)
        RaiseLastFailure(context, asked);
    return answer;
}
