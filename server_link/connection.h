#pragma once
// The connection to the central server: the model and the one HTTP client, the
// start-up check, the supervisors' login and the administrative modes.

#include <cstdint>
#include <memory>
#include <string>

#include "records/model.h"
#include "server_link/globals.h"
#include "server_link/rest_client.h"
#include "server_link/sql_table.h"

extern std::unique_ptr<TSQLModel> Model;       // built by Connect
extern std::unique_ptr<TSQLHttpClient> Client; // built by Connect
// The case list's and the work list's last results; shared with the grid adapter
// that shows them.
extern std::shared_ptr<TSQLTable> ListTable;
extern std::shared_ptr<TSQLTable> WorkTable;

// The administrator's logon for the administrative modes of Connect, given by
// whoever runs them: the client program itself holds no administrator password.
struct AdminLogon {
    std::string userName;
    std::string password;
};

// How a supervisor's login ended.
enum class LoginOutcome {
    Accepted, // the session is open
    Refused,  // a name other than the two supervisors', or a password the server refused
    Failed,   // the server failed or did not answer: `reason` says what happened
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Refused;
    std::string reason; // Failed only: for the user, in Russian ("Сервер … ")
};

// ProgramTitle := "Тримелон".
void SetDefaults();
// Builds Model and Client (reading the configuration file again), synchronises the
// time stamp and, on success, runs AfterConnect. True when the server answered.
// Makes no request and returns false while ConnectionSettingsProblem (config_file.h)
// is not empty. Errors of the import mode (1) propagate to the caller.
bool Connect(unsigned mode, const AdminLogon& admin = {});
// A new client of the configured server (address, port, http or https with its
// checks) on Model, with the timeouts of `mode`. Model must exist.
std::unique_ptr<TSQLHttpClient> NewServerClient(unsigned mode);
// Makes the data and export folders. Modes 1 (import) and 3 (version) then log in
// as `admin`, do their work and close the session; a refused administrator login
// skips the work. Mode 0 and the other modes open no session.
void AfterConnect(unsigned mode, const AdminLogon& admin = {});
// A supervisor's login: only "ДЗО" and "РПН" (exactly) are tried, with the two-step
// login of that user and nothing else; any other name is refused without a request.
// CurrentMO := 0, or -1 after an attempt as "РПН" whatever its outcome. An attempt
// that is not accepted leaves no session open.
LoginResult TryLogin(const std::string& name, const std::string& password);
// The framework's two-step login of `name` on `client` (of this server's address):
// Accepted with the session open, Refused when the server refused the name or the
// password, else Failed with the reason. A session of `client` that was open is
// closed first, so none outlives an attempt that is not accepted.
LoginResult OpenSession(TSQLHttpClient& client, const std::string& name, const std::string& password);
// TryLogin(name, password) accepted.
bool Login(const std::string& name, const std::string& password);
// "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету."
std::string GetNoServerMessage();
// Why Connect failed, for the message at start-up: the settings' problem, the
// failed security check of an https server (which one, the host), else
// GetNoServerMessage.
std::string ConnectFailureText();
// Frees Client (closing an open session), then Model.
void FreeConnection();

// Unit start: SetDefaults, then LoadConfig; in the per-user folder layout a missing
// config.xml is written at once with the defaults.
void InitializeServerLink();
// Unit end: SaveConfig, then FreeConnection, then the texts are released. A failing
// save still frees the connection (closing an open session), then propagates.
void FinalizeServerLink();
