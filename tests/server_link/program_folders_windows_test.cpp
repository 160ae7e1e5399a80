// The program folders of the Windows client: which layout a program folder gets
// (a writable copy with its templates, one without them, Program Files, the user's
// own programs folder, Cyrillic names), where config.xml, the templates and the
// workbooks then go for a user whose folders have Cyrillic names, and what the
// client says when Windows names no desktop folder.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// clang-format off
#include "server_link/program_folders.h"
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include "records/file_system.h"
#include "server_link/config_file.h"
#include "server_link/globals.h"
#include "xls/xls_workbook.h"

namespace fs = std::filesystem;
using FileSystem::NativePath;
using FileSystem::Utf8Path;

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

// A fresh folder with a Cyrillic name in the temporary folder, removed afterwards.
class CyrillicScratch {
public:
    CyrillicScratch()
    {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        m_path = fs::path(temp) / (L"Тримелон проверка " + std::to_wstring(::GetCurrentProcessId()));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~CyrillicScratch()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // UTF-8, with a trailing "\".
    std::string folder(const std::string& name = {}) const
    {
        const fs::path path = name.empty() ? m_path : m_path / NativePath(name);
        fs::create_directories(path);
        return Utf8Path(path) + "\\";
    }

private:
    fs::path m_path;
};

// A value of the user's shell folders (HKCU ... Explorer\User Shell Folders) for the
// test's lifetime; put back as it was afterwards. Windows answers the special and
// known folders from these values.
class ScopedShellFolder {
public:
    ScopedShellFolder(const wchar_t* name, const std::wstring& path) : m_name(name)
    {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key,
                          nullptr);
        wchar_t old[2048] = {};
        DWORD size = sizeof old;
        if (::RegQueryValueExW(m_key, name, nullptr, &m_type, reinterpret_cast<BYTE*>(old), &size) ==
            ERROR_SUCCESS)
            m_saved = std::wstring(old);
        set(path);
    }
    ~ScopedShellFolder()
    {
        if (m_saved)
            set(*m_saved, m_type);
        else
            ::RegDeleteValueW(m_key, m_name);
        ::RegCloseKey(m_key);
    }
    ScopedShellFolder(const ScopedShellFolder&) = delete;
    ScopedShellFolder& operator=(const ScopedShellFolder&) = delete;

private:
    static constexpr const wchar_t* Key =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

    void set(const std::wstring& path, DWORD type = REG_EXPAND_SZ)
    {
        ::RegSetValueExW(m_key, m_name, 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                         static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    }

    const wchar_t* m_name;
    HKEY m_key = nullptr;
    DWORD m_type = REG_EXPAND_SZ;
    std::optional<std::wstring> m_saved;
};

// Every file and folder under `folder`, relative, sorted.
std::vector<std::string> Contents(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(NativePath(folder)))
        names.push_back(Utf8Path(fs::relative(entry.path(), NativePath(folder))));
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(NativePath(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ProgramFoldersWindows : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetAppDirForTesting({});
        SetFolderLayoutForTesting(FolderLayout::BesideProgram);
    }
};

TEST_F(ProgramFoldersWindows, ExecutableFolderIsTheProgramsOwnWithABackslash)
{
    const std::string dir = ExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    EXPECT_TRUE(fs::exists(NativePath(dir + "program_folders_windows_test.exe"))) << dir;
}

TEST_F(ProgramFoldersWindows, LayoutByTheProgramsFolder)
{
    CyrillicScratch scratch;
    struct Case {
        const char* name;
        std::string appDir;
        bool templates; // a "data" folder beside the program
        FolderLayout layout;
    };
    const std::string programFiles = Utf8Path(fs::path(KnownFolder(FOLDERID_ProgramFiles)));
    // Wine knows no FOLDERID_UserProgramFiles: its default place, as installers use it.
    const std::wstring userProgramsFolder = KnownFolder(FOLDERID_UserProgramFiles);
    const std::string userPrograms = Utf8Path(
        fs::path(userProgramsFolder.empty() ? KnownFolder(FOLDERID_LocalAppData) + L"\\Programs"
                                            : userProgramsFolder));
    const std::string unique = std::to_string(::GetCurrentProcessId());
    const std::vector<Case> cases = {
        {"a writable copy with its templates", scratch.folder("Копия на флешке"), true,
         FolderLayout::BesideProgram},
        {"a writable copy without templates", scratch.folder("Без шаблонов"), false, FolderLayout::PerUser},
        {"installed under Program Files", programFiles + "\\Тримелон проверка " + unique + "\\", true,
         FolderLayout::PerUser},
        {"installed for this user alone", userPrograms + "\\Тримелон проверка " + unique + "\\", true,
         FolderLayout::PerUser},
        {"a folder that is not there", scratch.folder() + "нет такой\\", false, FolderLayout::PerUser},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        if (c.templates)
            fs::create_directories(NativePath(c.appDir + "data"), ec);
        SetAppDirForTesting(c.appDir);
        EXPECT_EQ(ChooseFolderLayout(), c.layout) << c.name << ": " << c.appDir;
        if (c.appDir.starts_with(programFiles) || c.appDir.starts_with(userPrograms))
            fs::remove_all(NativePath(c.appDir), ec);
    }
}

// A user whose folders have Cyrillic names, and a client installed where it keeps
// its files per user: config.xml in the application data, the templates read from
// beside the program, the workbooks on the desktop; nothing is written beside the
// program.
TEST_F(ProgramFoldersWindows, PerUserFoldersOfACyrillicUser)
{
    CyrillicScratch scratch;
    const std::string appData = scratch.folder("Пользователь Иванов\\Данные приложений");
    const std::string desktop = scratch.folder("Пользователь Иванов\\Рабочий стол");
    ScopedShellFolder appDataFolder(L"AppData", NativePath(appData.substr(0, appData.size() - 1)).wstring());
    ScopedShellFolder desktopFolder(L"Desktop", NativePath(desktop.substr(0, desktop.size() - 1)).wstring());
    const std::string program = scratch.folder("Программы\\Тримелон");
    fs::create_directories(NativePath(program + "data"));
    SetAppDirForTesting(program);
    SetFolderLayoutForTesting(FolderLayout::PerUser);

    EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), desktop);
    EXPECT_EQ(ConfigFilePath(), appData + "Тримелон\\config.xml");

    InitializePaths({pdData, pdExport, pdImport, pdBackUp});
    EXPECT_EQ(AppDir, program);
    EXPECT_EQ(DataDir, program + "data\\");
    EXPECT_EQ(ExportDir, desktop);
    EXPECT_EQ(ImportDir, appData + "Тримелон\\import\\");
    EXPECT_EQ(BackupDir, appData + "Тримелон\\backup\\");
    EXPECT_TRUE(fs::is_directory(NativePath(ImportDir)));
    EXPECT_EQ(ProgramFoldersProblem(), "");

    // config.xml written and read back through the Cyrillic path.
    ServerAddress = "10.0.0.5";
    ServerPort = "8080";
    CurrentMO = 7;
    LoadConfig(); // none yet: the defaults
    ServerAddress = "10.0.0.5";
    SaveConfig();
    EXPECT_EQ(ReadFile(ConfigFilePath()), ConfigFileText("10.0.0.5", DefaultServerPort, 7));
    ServerAddress.clear();
    LoadConfig();
    EXPECT_EQ(ServerAddress, "10.0.0.5");

    // A workbook saved under a Cyrillic name on the Cyrillic desktop, and read again;
    // saving it twice replaces the first.
    TXLSWorkbook book;
    // the templates the build puts beside the test programs (ExecutableDir is the
    // test's own folder again for this)
    SetAppDirForTesting({});
    const std::string templateFile = ExecutableDir() + "data\\приложение №1.xls";
    ASSERT_EQ(book.Open(templateFile), xlsOpenOk) << templateFile;
    const std::string workbook = ExportDir + "Оперативная информация 13.12.2026.xls";
    book.SaveAs(workbook);
    book.SaveAs(workbook);
    TXLSWorkbook again;
    EXPECT_EQ(again.Open(workbook), xlsOpenOk);
    EXPECT_EQ(Contents(desktop), std::vector<std::string>{"Оперативная информация 13.12.2026.xls"});

    EXPECT_EQ(Contents(program), std::vector<std::string>{"data"}); // nothing beside the program
}

// config.xml that Windows will not let the client replace: the error names the
// file, and the file stays as it was.
TEST_F(ProgramFoldersWindows, AConfigFileThatCannotBeWrittenIsToldAndKept)
{
    CyrillicScratch scratch;
    const std::string appData = scratch.folder("Данные приложений");
    ScopedShellFolder appDataFolder(L"AppData", NativePath(appData.substr(0, appData.size() - 1)).wstring());
    SetFolderLayoutForTesting(FolderLayout::PerUser);
    const std::string file = ConfigFilePath();
    fs::create_directories(NativePath(file).parent_path());
    {
        std::ofstream out(NativePath(file), std::ios::binary);
        out << "старый";
    }
    ::SetFileAttributesW(NativePath(file).c_str(), FILE_ATTRIBUTE_READONLY);
    LoadConfig(); // not the client's settings: SaveConfig keeps it without trying
    ServerAddress = "10.0.0.5";
    ServerPort = "8078";
    CurrentMO = 1;
    EXPECT_NO_THROW(SaveConfig());
    EXPECT_EQ(ReadFile(file), "старый");

    // A readable file, read-only: the write fails with the file's path.
    ::SetFileAttributesW(NativePath(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        std::ofstream out(NativePath(file), std::ios::binary);
        out << ConfigFileText("127.0.0.1", "8078", 0);
    }
    ::SetFileAttributesW(NativePath(file).c_str(), FILE_ATTRIBUTE_READONLY);
    LoadConfig();
    ASSERT_EQ(ConfigReadProblem(), "");
    ServerAddress = "10.0.0.5";
    try {
        SaveConfig();
        ADD_FAILURE() << "a read-only config.xml was replaced";
    } catch (const ConfigWriteError& error) {
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(file), ConfigFileText("127.0.0.1", "8078", 0));
    ::SetFileAttributesW(NativePath(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Contents(appData), (std::vector<std::string>{"Тримелон", "Тримелон\\config.xml"}));
}

TEST_F(ProgramFoldersWindows, ADesktopWindowsCannotNameIsTold)
{
    CyrillicScratch scratch;
    const std::string program = scratch.folder("Тримелон");
    fs::create_directories(NativePath(program + "data"));
    // A desktop on a drive that is not there: Windows cannot make it.
    ScopedShellFolder desktopFolder(L"Desktop", L"Q:\\Нет такого диска\\Рабочий стол");
    SetAppDirForTesting(program);
    SetFolderLayoutForTesting(FolderLayout::PerUser);
    if (GetSpecialFolderPath(CSIDL_DESKTOP) != "\\")
        GTEST_SKIP() << "this Windows gives a desktop folder it cannot make: "
                     << GetSpecialFolderPath(CSIDL_DESKTOP);
    InitializePaths({pdData, pdExport});
    EXPECT_EQ(ExportDir, "");
    EXPECT_NE(ProgramFoldersProblem().find("рабочего стола"), std::string::npos) << ProgramFoldersProblem();
    EXPECT_EQ(Contents(program), std::vector<std::string>{"data"});
}

} // namespace
