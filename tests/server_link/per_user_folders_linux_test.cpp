// The per-user folder layout of an installed client: when it is chosen, where each
// folder and config.xml then live, and config.xml made from the defaults at the
// first start.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using trimelon::testing::ScratchFolder;

namespace {

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The variable for the test's lifetime; put back as it was afterwards.
class ScopedEnv {
public:
    // The old value is copied before setenv, because the pointer getenv returns may not outlive a
    // later change. A nullopt value unsets the variable.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_saved = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that was unset before is unset again, not set to empty.
    ~ScopedEnv()
    {
        if (m_saved)
            ::setenv(m_name, m_saved->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. Every caller here passes a
    // string literal.
    const char* m_name;
    std::optional<std::string> m_saved;
};

// A scratch tree: <root>/usr/bin/ stands for the executable's folder, <root>/home
// for the user's home with the XDG variables unset; the current folder is <root>.
class PerUserFoldersTest : public ::testing::Test {
protected:
    // The folders are made before moving into the scratch root. The app-dir seam then makes
    // usr/bin stand for the executable's folder.
    void SetUp() override
    {
        m_oldDir = fs::current_path();
        fs::create_directories(m_bin);
        fs::create_directories(m_home);
        fs::current_path(m_scratch.path());
        SetAppDirForTesting(m_bin);
    }
    // The layout is put back to BesideProgram so later tests start from it. The old folder is
    // restored before the members are destroyed, so the ScratchFolder member is not the current
    // folder when it goes.
    void TearDown() override
    {
        SetAppDirForTesting("");
        SetFolderLayoutForTesting(FolderLayout::BesideProgram);
        fs::current_path(m_oldDir);
    }
    // The scratch path usr/share/trimelon/data/, that is ../share/trimelon/data beside usr/bin,
    // with a trailing "/".
    std::string Installed() const { return m_scratch.file("usr/share/trimelon/data") + "/"; }

    // The declaration order matters: m_bin and m_home are computed from m_scratch, and m_homeEnv
    // reads m_home. Destruction runs in reverse, so the environment is restored before the scratch
    // tree goes.
    ScratchFolder m_scratch{"trimelon-per-user"};
    const std::string m_bin = m_scratch.file("usr/bin");
    const std::string m_home = m_scratch.file("home");
    ScopedEnv m_homeEnv{"HOME", m_home};
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnv m_dataEnv{"XDG_DATA_HOME", std::nullopt};
    fs::path m_oldDir;
};

TEST_F(PerUserFoldersTest, LayoutIsChosenByTheProgramsFolder)
{
    struct Case {
        const char* name;
        bool dataBeside;    // a "data" folder beside the executable
        bool installedData; // templates in ../share/trimelon/data
        bool readOnly;      // the executable's folder may not be written
        FolderLayout expected;
    };
    const Case cases[] = {
        {"build folder or a copy", true, false, false, FolderLayout::BesideProgram},
        {"a copy in a tree that also holds an installation", true, true, false, FolderLayout::BesideProgram},
        {"installed, even where the folder may be written", false, true, false, FolderLayout::PerUser},
        {"a copy in a read-only folder", true, false, true, FolderLayout::PerUser},
        {"no templates anywhere", false, false, false, FolderLayout::BesideProgram},
    };
    for (const Case& c : cases) {
        // As root, removing owner_write does not stop writes, so the read-only case would not test
        // anything.
        if (c.readOnly && ::geteuid() == 0)
            continue; // the superuser writes a read-only folder; the package test covers it
        std::error_code ec;
        // Each case starts from a bare tree, with the previous case's templates removed.
        fs::remove_all(m_bin + "/data", ec);
        fs::remove_all(m_scratch.file("usr/share"), ec);
        if (c.dataBeside)
            fs::create_directories(m_bin + "/data");
        if (c.installedData)
            fs::create_directories(Installed());
        if (c.readOnly)
            fs::permissions(m_bin, fs::perms::owner_write, fs::perm_options::remove);
        // ChooseFolderLayout also records its choice, because CurrentFolderLayout must then report
        // the same value.
        EXPECT_EQ(ChooseFolderLayout(), c.expected) << c.name;
        EXPECT_EQ(CurrentFolderLayout(), c.expected) << c.name;
        // Write permission is given back on every pass. Without it, the next case's remove_all and
        // the final cleanup could not delete inside usr/bin.
        fs::permissions(m_bin, fs::perms::owner_write, fs::perm_options::add);
    }
    // The last case leaves no installed templates, so InstalledDataDir names the path whether or
    // not the folder exists.
    EXPECT_EQ(InstalledDataDir(), Installed());
}

// In the per-user layout, templates come from the installation if there is one, otherwise from
// beside the program. Export goes under the documents folder plus "Тримелон". Import, backup and
// install go under the data home plus "trimelon".
TEST_F(PerUserFoldersTest, FoldersOfEachLayout)
{
    const std::string documents = m_home + "/Документы";
    struct Case {
        const char* name;
        std::optional<std::string> dataHome; // XDG_DATA_HOME
        std::optional<std::string> userDirs; // ~/.config/user-dirs.dirs
        bool installedData;
        std::string data, exportDir, userData; // userData: the import, backup and install folders' parent
    };
    const std::string custom = m_scratch.file("xdg-data");
    const Case cases[] = {
        {"defaults", std::nullopt, std::nullopt, true, Installed(), m_home + "/Documents/Тримелон/",
         m_home + "/.local/share/trimelon/"},
        {"documents from user-dirs.dirs", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", true,
         Installed(), documents + "/Тримелон/", m_home + "/.local/share/trimelon/"},
        {"data home from the environment", custom, std::nullopt, true, Installed(),
         m_home + "/Documents/Тримелон/", custom + "/trimelon/"},
        {"a relative data home is ignored", "relative", std::nullopt, true, Installed(),
         m_home + "/Documents/Тримелон/", m_home + "/.local/share/trimelon/"},
        {"no installed templates: those beside the program", std::nullopt, std::nullopt, false,
         m_bin + "/data/", m_home + "/Documents/Тримелон/", m_home + "/.local/share/trimelon/"},
    };
    SetFolderLayoutForTesting(FolderLayout::PerUser);
    for (const Case& c : cases) {
        std::error_code ec;
        // Home is wiped on each pass so that user-dirs.dirs and the folders made by the previous
        // case do not carry over.
        fs::remove_all(m_home, ec);
        fs::remove_all(m_scratch.file("usr/share"), ec);
        fs::create_directories(m_home + "/.config");
        if (c.userDirs)
            std::ofstream(m_home + "/.config/user-dirs.dirs") << *c.userDirs;
        if (c.installedData)
            fs::create_directories(Installed());
        // Scoped to the loop body, so each case's XDG_DATA_HOME is undone before the next case.
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        InitializePaths({pdData, pdExport, pdImport, pdBackUp});
        EXPECT_EQ(DataDir, c.data) << c.name;
        EXPECT_EQ(ExportDir, c.exportDir) << c.name;
        EXPECT_EQ(ImportDir, c.userData + "import/") << c.name;
        EXPECT_EQ(BackupDir, c.userData + "backup/") << c.name;
        for (const std::string& made : {ExportDir, ImportDir, BackupDir})
            EXPECT_TRUE(fs::is_directory(made)) << c.name << ": " << made;
        // A second call with pdInstall alone moves DataDir to the user's install folder and leaves
        // the others as they were.
        InitializePaths({pdInstall});
        EXPECT_EQ(DataDir, c.userData + "install/") << c.name;
        // Nothing goes beside the program.
        EXPECT_FALSE(fs::exists(m_bin + "/data")) << c.name;
        EXPECT_FALSE(fs::exists(m_bin + "/export")) << c.name;
        // The config path ignores XDG_DATA_HOME. With XDG_CONFIG_HOME unset, it stays under
        // ~/.config.
        EXPECT_EQ(ConfigFilePath(), m_home + "/.config/trimelon/config.xml") << c.name;
    }
    ScopedEnv configHome("XDG_CONFIG_HOME", m_scratch.file("xdg-config"));
    EXPECT_EQ(ConfigFilePath(), m_scratch.file("xdg-config") + "/trimelon/config.xml");
    // The beside-program layout uses a bare relative name, meaning the current folder.
    SetFolderLayoutForTesting(FolderLayout::BesideProgram);
    EXPECT_EQ(ConfigFilePath(), "config.xml");
}

TEST_F(PerUserFoldersTest, ConfigIsMadeFromTheDefaultsAtTheFirstStartAndKeptAfterwards)
{
    SetFolderLayoutForTesting(FolderLayout::PerUser);
    const std::string config = m_home + "/.config/trimelon/config.xml";
    // CurrentMO is a global that other tests change. It is zeroed so the defaults written at the
    // first start carry MO 0.
    CurrentMO = 0;
    InitializeServerLink();
    EXPECT_EQ(ReadFile(config), ConfigFileText(DefaultServerAddress, DefaultServerPort, 0));
    EXPECT_FALSE(fs::exists("config.xml")); // not in the current folder

    // The user's own values are read from there, and written back there at the end.
    std::ofstream(config, std::ios::trunc) << ConfigFileText("10.0.0.5", "9000", 7);
    InitializeServerLink();
    EXPECT_EQ(ServerAddress, "10.0.0.5");
    EXPECT_EQ(ServerPort, "9000");
    EXPECT_EQ(CurrentMO, 7);
    // -1 shows that FinalizeServerLink writes the current global value back, not the value it
    // read.
    CurrentMO = -1;
    FinalizeServerLink();
    EXPECT_EQ(ReadFile(config), ConfigFileText("10.0.0.5", "9000", -1));
    EXPECT_FALSE(fs::exists("config.xml"));
    // Reset so that later tests see the global at 0.
    CurrentMO = 0;
}

} // namespace
