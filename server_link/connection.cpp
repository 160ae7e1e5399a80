#include "server_link/connection.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "records/app_records.h"
#include "records/data_records.h"
#include "records/file_system.h"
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

// The framework's server answers a wrong password or an unknown user with 403
// ("Authentication Failed"); 401 is the plain HTTP word for the same.
bool IsLoginRefusal(int status) { return status == 401 || status == 403; }

// What failed in a login the server neither accepted nor refused, for the user.
std::string LoginFailureReason(const ServerFailure& failure)
{
    const std::string server = "Сервер " + ServerAddress + ":" + ServerPort;
    const std::string detail = failure.message.empty() ? "" : " (" + failure.message + ")";
    switch (failure.kind) {
    case ServerFailure::Kind::NoAnswer: return server + " не ответил на вход" + detail + ".";
    case ServerFailure::Kind::Untrusted:
        return server + " не прошёл проверку соединения: " + failure.message + ". Вход не выполнен.";
    case ServerFailure::Kind::ErrorAnswer:
    case ServerFailure::Kind::SessionEnded:
        return server + " ответил на вход ошибкой " + std::to_string(failure.status) + detail + ".";
    default: return server + " прислал на вход ответ, которого программа не понимает.";
    }
}

} // namespace

void SetDefaults() { ProgramTitle = "Тримелон"; }

bool Connect(unsigned mode, const AdminLogon& admin)
{
    // a client of an earlier Connect goes first: it refers to the old model
    Client.reset();
    Model = CreateModel();
    LoadConfig();
    Client = NewServerClient(mode);
    if (!ConnectionSettingsProblem().empty())
        return false; // no address to ask: the caller shows the problem, not a network failure
    const bool answered = Client->ServerTimestampSynchronize();
    if (answered)
        AfterConnect(mode, admin);
    return answered;
}

std::unique_ptr<TSQLHttpClient> NewServerClient(unsigned mode)
{
    return std::make_unique<TSQLHttpClient>(ServerAddress, ServerPort, *Model, TimeoutsForMode(mode),
                                            ConfiguredSecurity());
}

void AfterConnect(unsigned mode, const AdminLogon& admin)
{
    InitializePaths({pdData, pdExport});
    if (mode != 1 && mode != 3)
        return;
    if (!Client || admin.userName.empty() || !Client->SetUser(admin.userName, admin.password))
        return;
    if (mode == 1) {
        ImportLogins(*Client, "logins.csv");
        ImportCSV(*Client, app_data::TSQLMO(), "MO.csv", "Name", 100, false);
        ImportCSV(*Client, TSQLMestoUkusa(), "mestoukusa.csv", "Name", 100, false);
    } else {
        SetServerVersion();
    }
    Client->SessionClose();
}

LoginResult TryLogin(const std::string& name, const std::string& password)
{
    CurrentMO = 0;
    if (name != SupervisorDZO && name != SupervisorRPN) {
        if (Client && Client->HasSession())
            Client->SessionClose(); // a refused attempt leaves no session behind
        return {LoginOutcome::Refused, {}};
    }
    if (name == SupervisorRPN)
        CurrentMO = -1;
    if (!Client)
        return {LoginOutcome::Failed, "Соединение с сервером не установлено."};
    return OpenSession(*Client, name, password);
}

LoginResult OpenSession(TSQLHttpClient& client, const std::string& name, const std::string& password)
{
    // SetUser closes an open session first, so no session outlives a failed attempt
    if (client.SetUser(name, password))
        return {LoginOutcome::Accepted, {}};
    if (IsLoginRefusal(client.LastErrorCode()))
        return {LoginOutcome::Refused, {}};
    return {LoginOutcome::Failed, LoginFailureReason(client.LastFailure())};
}

bool Login(const std::string& name, const std::string& password)
{
    return TryLogin(name, password).outcome == LoginOutcome::Accepted;
}

std::string GetNoServerMessage()
{
    return "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету.";
}

std::string ConnectFailureText()
{
    const std::string settings = ConnectionSettingsProblem();
    if (!settings.empty())
        return settings;
    if (Client && Client->LastFailure().kind == ServerFailure::Kind::Untrusted)
        return Client->LastFailure().Reason() +
               ".\nПрограмма не работает с сервером, которому не может доверять.";
    return GetNoServerMessage();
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
    // An installed program's user finds a config.xml to edit from the first run on.
    std::error_code ec;
    if (CurrentFolderLayout() == FolderLayout::PerUser &&
        !std::filesystem::exists(FileSystem::NativePath(ConfigFilePath()), ec)) {
        try {
            SaveConfig();
        } catch (const ConfigWriteError&) {
            // written again at the end of the run, where a failure is reported
        }
    }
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
