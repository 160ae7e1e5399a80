#pragma once
// The connection to the central server: the model and the one HTTP client, the
// start-up check, the administrator session and the supervisors' login.

#include <cstdint>
#include <memory>
#include <string>

#include "records/model.h"
#include "server_link/globals.h"
#include "server_link/rest_client.h"
#include "server_link/sql_table.h"

extern std::unique_ptr<TSQLModel> Model;      // built by Connect
extern std::unique_ptr<TSQLHttpClient> Client; // built by Connect
// The case list's and the work list's last results; shared with the grid adapter
// that shows them.
extern std::shared_ptr<TSQLTable> ListTable;
extern std::shared_ptr<TSQLTable> WorkTable;

// The built-in administrator account.
inline constexpr const char* AdminUserName = "Admin";
inline constexpr const char* AdminPassword = "kvartel";

// ProgramTitle := "Тримелон".
void SetDefaults();
// Builds Model and Client (reading the configuration file again), synchronises the
// time stamp and, on success, runs AfterConnect. True when the server answered.
// Errors of the import modes (1) propagate to the caller.
bool Connect(unsigned mode);
// Makes the data and export folders, opens the administrator session, runs the
// mode's administrative work (1 import, 3 version) and closes the session.
void AfterConnect(unsigned mode);
// A supervisor's login through the administrator session; sets CurrentMO.
bool Login(const std::string& name, const std::string& password);
// "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету."
std::string GetNoServerMessage();
// Frees Client (closing an open session), then Model.
void FreeConnection();

// Unit start: SetDefaults, then LoadConfig.
void InitializeServerLink();
// Unit end: SaveConfig, then FreeConnection, then the texts are released. A failing
// save still frees the connection (closing an open session), then propagates.
void FinalizeServerLink();
