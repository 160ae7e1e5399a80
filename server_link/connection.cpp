#include "server_link/connection.h"

#include <exception>

#include "records/app_records.h"
#include "records/data_records.h"
#include "server_link/config_file.h"
#include "server_link/data_import.h"
#include "server_link/program_folders.h"
#include "server_link/server_options.h"

std::unique_ptr<TSQLModel> Model;
std::unique_ptr<TSQLHttpClient> Client;
std::shared_ptr<TSQLTable> ListTable;
std::shared_ptr<TSQLTable> WorkTable;

namespace {

constexpr const char* SupervisorDZO = "ДЗО";
constexpr const char* SupervisorRPN = "РПН";

} // namespace

void SetDefaults()
{
    ProgramTitle = "Тримелон";
}

bool Connect(unsigned mode)
{
    // a client of an earlier Connect goes first: it refers to the old model
    Client.reset();
    Model = CreateModel();
    LoadConfig();
    Client = std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *Model,
                                              TimeoutsForMode(mode));
    const bool answered = Client->ServerTimestampSynchronize();
    if (answered)
        AfterConnect(mode);
    return answered;
}

void AfterConnect(unsigned mode)
{
    InitializePaths({pdData, pdExport});
    if (!Client || !Client->SetUser(AdminUserName, AdminPassword))
        return;
    if (mode == 1) {
        ImportLogins(*Client, "logins.csv");
        ImportCSV(*Client, app_data::TSQLMO(), "MO.csv", "Name", 100, false);
        ImportCSV(*Client, TSQLMestoUkusa(), "mestoukusa.csv", "Name", 100, false);
    } else if (mode == 3) {
        SetServerVersion();
    }
    Client->SessionClose();
}

bool Login(const std::string& name, const std::string& password)
{
    bool result = false;
    CurrentMO = 0;
    if (!Client || !Client->SetUser(AdminUserName, AdminPassword))
        return false;
    TSQLAuthUser user;
    Client->Retrieve("LogonName = ?", {name}, user);
    if (user.ID != 0 && (name == SupervisorDZO || name == SupervisorRPN)) {
        result = Client->SetUser(name, password);
        if (name == SupervisorRPN)
            CurrentMO = -1;
    }
    return result;
}

std::string GetNoServerMessage()
{
    return "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету.";
}

void FreeConnection()
{
    Client.reset(); // closes an open session
    Model.reset();
}

void InitializeServerLink()
{
    SetDefaults();
    LoadConfig();
}

void FinalizeServerLink()
{
    // A configuration file that cannot be written must not keep the session open on
    // the server: the connection is freed all the same, then the error goes on.
    std::exception_ptr saveError;
    try {
        SaveConfig();
    } catch (...) {
        saveError = std::current_exception();
    }
    FreeConnection();
    ProgramTitle.clear();
    ServerAddress.clear();
    ServerPort.clear();
    if (saveError)
        std::rethrow_exception(saveError);
}
