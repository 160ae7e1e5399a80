// First, before shlobj.h makes CSIDL_DESKTOP a macro of the same value.
#include "server_link/program_folders_platform.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include "records/file_system.h"

namespace {

// The folder under the user's application data that holds config.xml and the
// import, backup and install folders.
constexpr std::string_view UserFolderName = "Тримелон";

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// A known folder's path, without a trailing delimiter; empty when Windows gives none.
std::wstring KnownFolder(REFKNOWNFOLDERID id, DWORD flags = 0)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, flags, nullptr, &path)) && path != nullptr)
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

// True when `folder` lies in `parent` (or is it), compared without letter case.
bool IsWithin(const std::wstring& folder, std::wstring parent)
{
    if (parent.empty())
        return false;
    if (parent.back() != L'\\')
        parent += L'\\';
    std::wstring inner = folder;
    if (inner.empty() || inner.back() != L'\\')
        inner += L'\\';
    return Lower(inner).starts_with(Lower(parent));
}

// The user's own programs folder of a per-user install; systems that do not know it
// (Wine) have it at its default place, %LOCALAPPDATA%\Programs.
std::wstring UserProgramsFolder()
{
    std::wstring folder = KnownFolder(FOLDERID_UserProgramFiles);
    if (folder.empty()) {
        const std::wstring local = KnownFolder(FOLDERID_LocalAppData);
        if (!local.empty())
            folder = local + L"\\Programs";
    }
    return folder;
}

// Where installers put programs: Program Files (both), and the user's own programs
// folder.
bool IsProgramsFolder(const std::wstring& folder)
{
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFilesX64, FOLDERID_ProgramFilesX86, FOLDERID_ProgramFiles})
        if (IsWithin(folder, KnownFolder(id)))
            return true;
    return IsWithin(folder, UserProgramsFolder());
}

// Whether this process may make a file in the folder: the access rights of a folder
// show only when something is made there, so a file is made and dropped again.
bool MayWriteIn(const std::wstring& folder)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::wstring probe = folder + L".write-probe-" + std::to_wstring(::GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(attempt);
        const HANDLE file = ::CreateFileW(
            probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// %APPDATA%\Тримелон\ ; empty, with the reason in `problem`, when Windows gives no
// application-data folder.
std::string UserFolder(std::string& problem)
{
    const std::wstring appData = KnownFolder(FOLDERID_RoamingAppData, KF_FLAG_CREATE);
    if (appData.empty()) {
        problem = "Windows не сообщила папку данных приложений пользователя (APPDATA): файл config.xml и "
                  "папки программы негде хранить, настройки этого запуска не сохранятся.";
        return {};
    }
    return ProgramFoldersPlatform::WithDelimiter(FileSystem::Utf8Path(std::filesystem::path(appData))) +
           std::string(UserFolderName) + "\\";
}

} // namespace

namespace ProgramFoldersPlatform {

char Delimiter() { return '\\'; }

std::string ExecutableDir()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            const std::filesystem::path exe(std::wstring(buffer.data(), length));
            return WithDelimiter(FileSystem::Utf8Path(exe.parent_path()));
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool RunsPerUser(const std::string& appDir)
{
    if (appDir.empty())
        return true;
    const std::wstring folder = FileSystem::NativePath(appDir).wstring();
    std::error_code ec;
    const bool templatesBeside = std::filesystem::is_directory(FileSystem::NativePath(appDir + "data"), ec);
    return !templatesBeside || IsProgramsFolder(folder) || !MayWriteIn(folder);
}

std::string PerUserConfigFile(std::string& problem)
{
    const std::string folder = UserFolder(problem);
    return folder.empty() ? std::string() : folder + "config.xml";
}

std::string PerUserPath(TPathDir dir, const std::string& appDir, std::string& problem)
{
    switch (dir) {
    case pdData: return appDir + "data\\"; // read from, never written
    case pdExport: {
        const std::string desktop = GetSpecialFolderPath(CSIDL_DESKTOP);
        if (desktop.size() > 1)
            return desktop;
        problem = "Windows не сообщила папку рабочего стола пользователя (CSIDL_DESKTOP): отчёты "
                  "сохранять некуда.";
        return {};
    }
    case pdImport:
    case pdBackUp:
    case pdInstall: {
        const std::string folder = UserFolder(problem);
        return folder.empty() ? std::string() : folder + PathDirName(dir) + "\\";
    }
    case pdDesktop: break;
    }
    return {};
}

} // namespace ProgramFoldersPlatform

std::string GetSpecialFolderPath(std::uint16_t csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    std::string path;
    if (::SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE))
        path = FileSystem::Utf8Path(std::filesystem::path(std::wstring(buffer)));
    return ProgramFoldersPlatform::WithDelimiter(path);
}

std::string InstalledDataDir()
{
    const std::string appDir = ExecutableDir();
    return appDir.empty() ? std::string() : appDir + "data\\";
}
