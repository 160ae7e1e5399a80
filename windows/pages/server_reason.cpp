#include "windows/pages/server_reason.h"

#include "server_link/globals.h"
#include "server_link/rest_client.h"

std::string ServerFailureReason(const TSQLHttpClient& client)
{
    const std::string server = "Сервер " + ServerAddress + ":" + ServerPort;
    const int status = client.LastErrorCode();
    const std::string message = client.LastErrorMessage();
    if (status == 0)
        return server + " не отвечает" + (message.empty() ? "" : " (" + message + ")") + ".";
    return server + " ответил ошибкой " + std::to_string(status) + (message.empty() ? "" : ": " + message) + ".";
}

bool LastCallFailed(const TSQLHttpClient& client)
{
    const int status = client.LastErrorCode();
    return status < 200 || status >= 300;
}
