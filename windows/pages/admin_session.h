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

#include "server_link/connection.h"
#include "windows/platform/seam.h"

inline constexpr const char* AdminLogonName = "Admin";

// An administrator's session, closed (with the logout call) when the object goes.
class AdminSession {
public:
    // Logs `name` in with `password` on a new client of the server link's address
    // and port; the outcome says whether the session opened.
    AdminSession(const std::string& name, const std::string& password);
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    LoginOutcome Outcome() const { return m_logon.outcome; }
    // For Failed: what went wrong, in Russian.
    const std::string& Reason() const { return m_logon.reason; }
    // The session's client; valid while the object lives.
    TSQLHttpClient& Client() const { return *m_client; }

    // Makes the session's client: one over libcurl to the server link's address
    // and port with the client program's own limits (tests give shorter ones).
    static Seam<std::unique_ptr<TSQLHttpClient>()>& clientSeam();

private:
    std::unique_ptr<TSQLHttpClient> m_client;
    LoginResult m_logon{LoginOutcome::Failed, {}};
};
