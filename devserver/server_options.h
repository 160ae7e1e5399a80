#pragma once
// The development server's command line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

struct ServerOptions {
    int port = 8078;
    std::string db;   // empty: a file in the temporary folder
    bool demo = true; // --seed demo|none
    int orgs = 40;
    int cases = 20000;
    std::uint64_t randomSeed = 2015;
    double supervisorTimeoutMinutes = 10;
    std::vector<std::string> seedSqlFiles;
    std::vector<std::string> failSql; // queries containing one of these texts fail
    std::optional<int> failAuth;      // every login request gets this error status
    bool expanded = true;
    std::optional<std::string> versionOption = std::string("1.8"); // nullopt: no option
    std::size_t maxBody = 16 * 1024 * 1024;
    double querySeconds = 30;            // longest run of one client query
    std::string tlsCert;                 // with tlsKey: serve https (PEM certificate chain)
    std::string tlsKey;                  // the certificate's private key (PEM)
    bool gzip = true;                    // compress answers of more than 1 KB for clients that ask
    std::string redirectTo;              // answer every request with a redirect to this base address
    std::optional<int> serialSessionsMs; // serve a session's signed requests one at a time,
                                         // each held this long; others of it meanwhile get 403
    bool showHelp = false;
};

// Parses the arguments (without the program name); the last value of an option
// wins. Throws std::invalid_argument with a message for a bad command line.
ServerOptions ParseOptions(const std::vector<std::string>& args);

// The text of --help, with the demo logins and passwords.
std::string HelpText();

// The demo password of an organisation's user, and its logon name.
std::string OrganisationLogin(int organisationId);
std::string OrganisationPassword(int organisationId);

inline constexpr const char* AdminLogin = "Admin";
inline constexpr const char* AdminPassword = "kvartel";
inline constexpr const char* DzoLogin = "ДЗО";
inline constexpr const char* DzoPassword = "DZO1";
inline constexpr const char* RpnLogin = "РПН";
inline constexpr const char* RpnPassword = "RPN1";

} // namespace devserver
