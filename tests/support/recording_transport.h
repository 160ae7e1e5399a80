#pragma once
// A transport for tests that keeps the body of every query (GET /root) on its way
// to the real transport, so that a test can compare the statements sent.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server_link/http_client.h"

namespace trimelon::testing {

class RecordingTransport final : public HttpTransport {
public:
    RecordingTransport(std::unique_ptr<HttpTransport> inner, std::vector<std::string>& queries)
        : m_inner(std::move(inner)), m_queries(queries)
    {
    }
    HttpResponse Request(std::string_view method, std::string_view target, std::string_view body,
                         std::string_view contentType) override
    {
        if (method == "GET" && target.rfind("/root?", 0) == 0)
            m_queries.emplace_back(body);
        return m_inner->Request(method, target, body, contentType);
    }
    std::string Address() const override { return m_inner->Address(); }

private:
    std::unique_ptr<HttpTransport> m_inner;
    std::vector<std::string>& m_queries;
};

} // namespace trimelon::testing
