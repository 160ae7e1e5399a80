#include "windows/pages/server_reason.h"

#include "server_link/rest_client.h"

std::string ServerFailureReason(const TSQLHttpClient& client)
{
    return client.LastFailure().Reason();
}

bool LastCallFailed(const TSQLHttpClient& client)
{
    return client.LastFailure().Failed();
}
