#pragma once
// An administrator's session of its own for one administrative command.
//
// The command runs on a second REST client of the same server, opened for it and
// closed after it, so the supervisor's session on the client of the server link,
// and the rights that come with it, stay as they were. The program carries no
// administrator password: the caller asks the user for it.

#include <functional>
#include <memory>
#include <string>

class TSQLHttpClient;

inline constexpr const char* AdminLogonName = "Admin";

enum class AdminLogonOutcome {
    Accepted, // the session is open
    Refused,  // the server refused the name or the password
    Failed,   // no connection, no answer or an error answer: `reason` says which
};

// An administrator's session, closed (with the logout call) when the object goes.
class AdminSession {
public:
    // Logs `name` in with `password` on a new client of the server link's address
    // and port; the outcome says whether the session opened.
    AdminSession(const std::string& name, const std::string& password);
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    AdminLogonOutcome Outcome() const { return m_outcome; }
    // For Failed: what went wrong, in Russian.
    const std::string& Reason() const { return m_reason; }
    // The session's client; valid while the object lives.
    TSQLHttpClient& Client() const { return *m_client; }

private:
    std::unique_ptr<TSQLHttpClient> m_client;
    AdminLogonOutcome m_outcome = AdminLogonOutcome::Failed;
    std::string m_reason;
};
