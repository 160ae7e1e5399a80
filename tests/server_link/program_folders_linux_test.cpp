/*
 * Tests InitializePaths, which sets the AppDir, DataDir, ImportDir, ExportDir and BackupDir
 * globals from a list of folder kinds and makes those folders. It also covers PathDirName,
 * ExecutableDir and the desktop lookup through GetSpecialFolderPath. Each test uses a fresh
 * temporary folder as the executable's folder through the app-dir seam. HOME points inside that
 * folder and XDG_CONFIG_HOME is unset, so user-dirs.dirs is read only from the fake home.
 */
#include "server_link/program_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder that stands for the executable's folder, a fake home, and the
// globals emptied before and after each test.
class ProgramFoldersTest : public ::testing::Test {
protected:
    // The globals are cleared before the seam is set, so every test starts with empty folder
    // names.
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // literal.
        char pattern[] = "/tmp/trimelon-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        // A trailing "/" is added because every folder global is compared with its delimiter.
        m_app = (m_root / "app").string() + "/";
        fs::create_directories(m_app);
        fs::create_directories(m_root / "home");
        SaveEnv("HOME", m_savedHome);
        SaveEnv("XDG_CONFIG_HOME", m_savedConfig);
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ClearGlobals();
        SetAppDirForTesting(m_app);
    }
    // Undoes SetUp so the real HOME, XDG_CONFIG_HOME and executable folder apply again outside the
    // fixture.
    void TearDown() override
    {
        SetAppDirForTesting("");
        ClearGlobals();
        RestoreEnv("HOME", m_savedHome);
        RestoreEnv("XDG_CONFIG_HOME", m_savedConfig);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // AppDir is cleared too. Cases that expect "" for kinds they did not ask for rely on this.
    static void ClearGlobals()
    {
        AppDir.clear();
        DataDir.clear();
        ImportDir.clear();
        ExportDir.clear();
        BackupDir.clear();
    }
    // The value is copied because getenv's pointer may not survive a later setenv.
    static void SaveEnv(const char* name, std::optional<std::string>& slot)
    {
        const char* value = std::getenv(name);
        slot = value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void RestoreEnv(const char* name, const std::optional<std::string>& slot)
    {
        if (slot)
            ::setenv(name, slot->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Writes the file directly into the config home given, which is where the desktop lookup reads
    // it.
    void WriteUserDirs(const fs::path& configHome, const std::string& text)
    {
        fs::create_directories(configHome);
        std::ofstream(configHome / "user-dirs.dirs") << text;
    }

    fs::path m_root;
    std::string m_app;
    std::optional<std::string> m_savedHome, m_savedConfig;
};

TEST_F(ProgramFoldersTest, DataAndExportBesideTheExecutable)
{
    InitializePaths({pdData, pdExport});
    EXPECT_EQ(AppDir, m_app);
    EXPECT_EQ(DataDir, m_app + "data/");
    EXPECT_EQ(ExportDir, m_app + "export/");
    EXPECT_EQ(ImportDir, "");
    EXPECT_EQ(BackupDir, "");
    EXPECT_TRUE(fs::is_directory(m_app + "data"));
    EXPECT_TRUE(fs::is_directory(m_app + "export"));

    // A second call over existing folders changes nothing and reports nothing.
    std::ofstream(m_app + "data/template.xls") << "x";
    // Existing folders and their contents are kept. The template.xls written above must survive.
    EXPECT_NO_THROW(InitializePaths({pdData, pdExport}));
    EXPECT_EQ(DataDir, m_app + "data/");
    EXPECT_TRUE(fs::exists(m_app + "data/template.xls"));
}

// When kinds set the same global, the later one wins. For example, {pdData, pdInstall} makes both
// folders but leaves DataDir at install/. {pdExport, pdDesktop} sets ExportDir to the home's
// Desktop and makes nothing for the desktop inside the program's folder.
TEST_F(ProgramFoldersTest, EachValueSetsItsGlobalLaterOnesWin)
{
    const std::string desktop = (m_root / "home" / "Desktop").string() + "/";
    struct Case {
        std::vector<TPathDir> dirs;
        std::string data, import, exportDir, backup;
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {{}, "", "", "", "", {}},
        {{pdInstall}, m_app + "install/", "", "", "", {"install"}},
        {{pdData, pdInstall}, m_app + "install/", "", "", "", {"data", "install"}},
        {{pdInstall, pdData}, m_app + "data/", "", "", "", {"data", "install"}},
        {{pdExport, pdDesktop}, "", "", desktop, "", {"export"}},
        {{pdDesktop, pdExport}, "", "", m_app + "export/", "", {"export"}},
        {{pdImport, pdBackUp}, "", m_app + "import/", "", m_app + "backup/", {"import", "backup"}},
        {{pdData, pdData}, m_app + "data/", "", "", "", {"data"}},
    };
    for (const Case& c : cases) {
        ClearGlobals();
        std::error_code ec;
        // The program's folder is emptied on each pass, so the count below sees only this case's
        // folders.
        for (const auto& entry : fs::directory_iterator(m_app))
            fs::remove_all(entry.path(), ec);
        InitializePaths(std::span<const TPathDir>(c.dirs));
        EXPECT_EQ(AppDir, m_app);
        EXPECT_EQ(DataDir, c.data);
        EXPECT_EQ(ImportDir, c.import);
        EXPECT_EQ(ExportDir, c.exportDir);
        EXPECT_EQ(BackupDir, c.backup);
        // Every entry is counted, so a stray extra folder fails the size check.
        std::size_t made = 0;
        for (const auto& entry : fs::directory_iterator(m_app)) {
            (void)entry;
            ++made;
        }
        EXPECT_EQ(made, c.created.size());
        for (const std::string& name : c.created)
            EXPECT_TRUE(fs::is_directory(m_app + name)) << name;
        // The desktop is never made inside the program's folder.
        EXPECT_FALSE(fs::exists(m_app + "desktop"));
    }
}

TEST_F(ProgramFoldersTest, FolderNamesAreLowerCase)
{
    struct Case {
        TPathDir dir;
        const char* name;
    };
    const Case cases[] = {{pdData, "data"},       {pdImport, "import"}, {pdExport, "export"},
                          {pdDesktop, "desktop"}, {pdBackUp, "backup"}, {pdInstall, "install"}};
    for (const Case& c : cases)
        EXPECT_EQ(PathDirName(c.dir), c.name);
    // Pins pdInstall's value, so the enumerators keep their order.
    EXPECT_EQ(static_cast<int>(pdInstall), 5);
}

TEST_F(ProgramFoldersTest, FolderThatCannotBeMadeIsStillNamed)
{
    // A file named data stands in the way of the folder. DataDir is still set and export is still
    // made, without an exception.
    std::ofstream(m_app + "data") << "a file in the way";
    EXPECT_NO_THROW(InitializePaths({pdData, pdExport}));
    EXPECT_EQ(DataDir, m_app + "data/");
    EXPECT_FALSE(fs::is_directory(m_app + "data"));
    EXPECT_TRUE(fs::is_directory(m_app + "export"));
}

TEST_F(ProgramFoldersTest, AppDirIsTheRunningProgramsFolder)
{
    // An empty seam falls back to the real executable's folder, which is compared with
    // /proc/self/exe.
    SetAppDirForTesting("");
    InitializePaths({});
    const std::string expected = fs::canonical(fs::read_symlink("/proc/self/exe")).parent_path().string() +
                                 "/";
    EXPECT_EQ(AppDir, expected);
    EXPECT_EQ(ExecutableDir(), expected);
    // Checked only when the environment gives the build's binary folder.
    if (const char* bin = std::getenv("TRIMELON_BIN_DIR")) {
        EXPECT_EQ(fs::canonical(AppDir), fs::canonical(bin));
    }
    // A seam given without the delimiter gets one.
    SetAppDirForTesting(m_root.string() + "/app");
    // A seam given without a trailing "/" gets one, so it matches m_app.
    EXPECT_EQ(ExecutableDir(), m_app);
}

// XDG_DESKTOP_DIR is used only when the line is not commented out, the value is quoted, and it is
// absolute or starts with $HOME. Otherwise the desktop is <home>/Desktop/.
TEST_F(ProgramFoldersTest, DesktopFolder)
{
    const std::string home = (m_root / "home").string();
    struct Case {
        const char* name;
        std::optional<std::string> configHome; // XDG_CONFIG_HOME; nullopt: unset
        std::optional<std::string> userDirs;   // content of user-dirs.dirs where it is read
        std::string expected;
    };
    const std::string custom = (m_root / "xdg").string();
    const Case cases[] = {
        {"NoUserDirs", std::nullopt, std::nullopt, home + "/Desktop/"},
        {"HomeRelative", std::nullopt, "# comment\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n",
         home + "/Рабочий стол/"},
        {"Absolute", std::nullopt, "XDG_DESKTOP_DIR=\"" + m_root.string() + "/desk\"\n",
         m_root.string() + "/desk/"},
        {"CommentedOut", std::nullopt, "#XDG_DESKTOP_DIR=\"$HOME/Other\"\n", home + "/Desktop/"},
        {"OtherKeysOnly", std::nullopt, "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home + "/Desktop/"},
        {"Unquoted", std::nullopt, "XDG_DESKTOP_DIR=$HOME/Other\n", home + "/Desktop/"},
        {"RelativeIgnored", std::nullopt, "XDG_DESKTOP_DIR=\"Other\"\n", home + "/Desktop/"},
        {"ConfigHomeFromEnvironment", custom, "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n", home + "/Стол/"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Home and the custom config home are rebuilt on each pass, so no earlier user-dirs.dirs
        // or desktop folder remains.
        fs::remove_all(m_root / "home", ec);
        fs::remove_all(custom, ec);
        fs::create_directories(m_root / "home");
        if (c.configHome)
            ::setenv("XDG_CONFIG_HOME", c.configHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        if (c.userDirs)
            WriteUserDirs(c.configHome ? fs::path(*c.configHome) : m_root / "home" / ".config", *c.userDirs);
        EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), c.expected) << c.name;
        // The lookup also makes the folder it returns.
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
    }
    // An id other than the desktop's gives "/".
    EXPECT_EQ(GetSpecialFolderPath(5), "/"); // a folder this system does not know
}

} // namespace
