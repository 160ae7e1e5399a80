#pragma once
// The REST layer: routes the framework's requests under the root "root" to the
// sessions and the store, and shapes the answers as the framework does.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/http_server.h"
#include "devserver/server_options.h"
#include "devserver/sessions.h"
#include "devserver/store.h"

namespace devserver {

inline constexpr std::string_view Root = "root";

class RestApi {
public:
    RestApi(Store& store, const ServerOptions& options);

    HttpResponse Handle(const HttpRequest& request);

    Sessions& SessionList() { return m_sessions; }

private:
    HttpResponse Auth(std::string_view url, std::string_view query);
    HttpResponse Json(int status, std::string body);

    Store& m_store;
    const ServerOptions& m_options;
    Sessions m_sessions;
    std::mutex m_servingMutex;
    std::set<std::uint32_t> m_serving; // with --serial-sessions: the sessions being served
};

// Creates the groups and users that every start needs (when missing) and the
// option "version" as the options ask.
void SeedAccounts(Store& store, const ServerOptions& options);

// Packed date-time (TTimeLog) of the current UTC time.
std::int64_t UtcTimeLog();

// Splits a query string into decoded name/value pairs ('+' is a blank).
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query);
std::string UrlDecode(std::string_view text);

} // namespace devserver
