#pragma once
// What the list pages ask of the server: the result table of a query, and telling
// the user why a call failed. The pages take it from whoever builds them; the
// program's one goes through the server link's client, a test's may answer from
// its own tables.

#include <QString>
#include <memory>
#include <string>

class TSQLTable;

class ServerQueries {
public:
    virtual ~ServerQueries() = default;
    // The result table of `sql`; nullptr when the call failed.
    virtual std::unique_ptr<TSQLTable> ExecuteList(const std::string& sql) = 0;
    // The message window's error page with `what` and the reason of the last
    // failed call; a session the server no longer knows is renewed instead.
    virtual void ShowFailure(const QString& what) = 0;
};

// Over the server link's client (Client); without a connection every query fails
// and the failure says "нет связи с сервером".
class ClientQueries final : public ServerQueries {
public:
    std::unique_ptr<TSQLTable> ExecuteList(const std::string& sql) override;
    void ShowFailure(const QString& what) override;
};
