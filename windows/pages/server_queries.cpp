/*
 * Implements ServerQueries over the global Client, checking it for null on each call, so a missing
 * connection gives nullptr or the no-connection text.
 */
#include "windows/pages/server_queries.h"

#include "server_link/connection.h"
#include "windows/pages/server_reason.h"

std::unique_ptr<TSQLTable> ClientQueries::ExecuteList(const std::string& sql)
{
    return Client ? Client->ExecuteList(sql) : nullptr;
}

void ClientQueries::ShowFailure(const QString& what)
{
    if (Client)
        ShowServerFailure(what, *Client);
    else
        ShowErrorText(what + QStringLiteral("\nнет связи с сервером"));
}
