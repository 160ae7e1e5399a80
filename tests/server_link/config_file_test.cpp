/*
 * Tests how LoadConfig fills the globals ServerAddress, ServerPort and CurrentMO from config.xml,
 * and what SaveConfig then writes back. The fixture makes a fresh scratch folder current, because
 * the code reads and writes the relative name config.xml. It also puts the three globals back
 * afterwards. Two parameterized tables each write a file and load it. The first compares the
 * globals; the second also checks ConfigReadProblem and ConnectionSettingsProblem and the file
 * left after the save, which is either the untouched original or ConfigFileText of the values
 * read. The remaining tests cover the exact saved bytes, escaping, links, permissions and the
 * failures where SaveConfig throws ConfigWriteError.
 */
#include "server_link/config_file.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "server_link/globals.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the \r\n line ends intact for byte-for-byte comparison with kStandardFile; if
// the file cannot be opened the stream has nothing to copy and the result is empty.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binary mode with truncation writes the text exactly, with no newline translation on Windows and
// no leftover tail of a longer earlier file.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Runs each test in a fresh empty current folder, with the three globals saved
// and put back afterwards.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old current folder is taken before switching, so TearDown can return to it.
        m_oldDir = fs::current_path();
        m_dir = trimelon::testing::MakeScratchFolder("trimelon-config");
        // From here on every "config.xml" in these tests, and in the code under test, names the
        // file in the scratch folder.
        fs::current_path(m_dir);
        m_address = ServerAddress;
        m_port = ServerPort;
        m_mo = CurrentMO;
    }
    void TearDown() override
    {
        // The test leaves the scratch folder before removing it, because a current folder cannot
        // be removed on Windows. The error_code form keeps a failed cleanup from throwing out of
        // TearDown.
        fs::current_path(m_oldDir);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        // The globals are restored so that each test starts from the values the process had, not
        // from values a previous test left.
        ServerAddress = m_address;
        ServerPort = m_port;
        CurrentMO = m_mo;
    }
    // Names in the folder other than config.xml (temporary files left behind).
    int StrayFiles() const
    {
        // Every entry counts, folders and links included; LinksInALoopRaiseAndStayLinks expects 1
        // because other.xml is such an entry.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename() != "config.xml")
                ++count;
        return count;
    }

    fs::path m_dir;
    fs::path m_oldDir;
    std::string m_address, m_port;
    // Holds CurrentMO between SetUp and TearDown.
    std::int32_t m_mo = 0;
};

const char* const kStandardFile = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                  "<config>\r\n"
                                  "\t<connection>\r\n"
                                  "\t\t<ip>127.0.0.1</ip>\r\n"
                                  "\t\t<port>8078</port>\r\n"
                                  "\t\t<mo_id>0</mo_id>\r\n"
                                  "\t</connection>\r\n"
                                  "</config>\r\n";

struct LoadCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no config.xml at all
    // The values the globals must hold after LoadConfig.
    std::string address;
    std::string port;
    std::int32_t mo;
};

// Globals before each load: "10.1.1.1", "1", 7.
const LoadCase kLoadCases[] = {
    {"NoFile", std::nullopt, "127.0.0.1", "8078", 7},
    {"Complete",
     "<config><connection><ip>10.0.0.5</ip><port>9000</port><mo_id>12</mo_id></connection></config>",
     "10.0.0.5", "9000", 12},
    {"OtherRootName",
     "<settings><connection><ip>a</ip><port>b</port><mo_id>3</mo_id></connection></settings>", "a", "b", 3},
    {"NamesInAnyCase", "<CONFIG><Connection><IP>a</IP><Port>b</Port><MO_ID>4</MO_ID></Connection></CONFIG>",
     "a", "b", 4},
    {"NegativeMO", "<config><connection><ip>a</ip><port>b</port><mo_id>-1</mo_id></connection></config>", "a",
     "b", -1},
    {"MOWithBlanks", "<config><connection><ip>a</ip><port>b</port><mo_id> 5 </mo_id></connection></config>",
     "a", "b", 5},
    {"MOLetters", "<config><connection><ip>a</ip><port>b</port><mo_id>abc</mo_id></connection></config>",
     "127.0.0.1", "8078", 7},
    {"MOEmpty", "<config><connection><ip>a</ip><port>b</port><mo_id/></connection></config>", "127.0.0.1",
     "8078", 7},
    {"MOTrailingLetters",
     "<config><connection><ip>a</ip><port>b</port><mo_id>5x</mo_id></connection></config>", "127.0.0.1",
     "8078", 7},
    {"MOOutOfRange",
     "<config><connection><ip>a</ip><port>b</port><mo_id>4294967296</mo_id></connection></config>",
     "127.0.0.1", "8078", 7},
    {"MissingMO", "<config><connection><ip>a</ip><port>b</port></connection></config>", "127.0.0.1", "8078",
     7},
    {"MissingIp", "<config><connection><port>b</port><mo_id>3</mo_id></connection></config>", "127.0.0.1",
     "8078", 7},
    {"MissingPort", "<config><connection><ip>a</ip><mo_id>3</mo_id></connection></config>", "127.0.0.1",
     "8078", 7},
    {"NoConnection", "<config><other/></config>", "127.0.0.1", "8078", 7},
    {"ConnectionDeeper",
     "<config><x><connection><ip>a</ip><port>b</port><mo_id>3</mo_id></connection></x></config>", "127.0.0.1",
     "8078", 7},
    {"FirstConnectionWins",
     "<config><connection><ip>a</ip><port>b</port><mo_id>3</mo_id></connection>"
     "<connection><ip>c</ip><port>d</port><mo_id>4</mo_id></connection></config>",
     "a", "b", 3},
    {"EmptyIpAndPort", "<config><connection><ip/><port></port><mo_id>2</mo_id></connection></config>", "", "",
     2},
    {"BlanksAroundIpAndPort",
     "<config><connection><ip> \t10.0.0.5 </ip><port>\r\n\t\t\t9000\r\n\t\t</port><mo_id>1</mo_id></connection></config>",
     "10.0.0.5", "9000", 1},
    {"EscapedText",
     "<config><connection><ip>a&amp;b&lt;c</ip><port>80</port><mo_id>1</mo_id></connection></config>",
     "a&b<c", "80", 1},
    {"TextAroundComment",
     "<config><connection><ip>127.<!-- x -->0.0.1</ip><port>80</port><mo_id>1</mo_id></connection></config>",
     "127.0.0.1", "80", 1},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "<config><connection><ip>a</ip><port>b</port><mo_id>6</mo_id></connection></config>",
     "a", "b", 6},
    {"Standard", kStandardFile, "127.0.0.1", "8078", 0},
    {"EmptyFile", "", "127.0.0.1", "8078", 7},
    {"NotXml", "ip=1.2.3.4", "127.0.0.1", "8078", 7},
    {"Unclosed", "<config><connection><ip>a</ip>", "127.0.0.1", "8078", 7},
    {"DeclarationOnly", "<?xml version=\"1.0\"?>\r\n", "127.0.0.1", "8078", 7},
};

// Each row of a table gets the fixture's scratch folder and restored globals.
class LoadConfigCases : public ConfigFileTest, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(LoadConfigCases, SetsGlobals)
{
    const LoadCase& c = GetParam();
    // A row without a file leaves the folder empty, so LoadConfig finds no config.xml at all.
    if (c.file)
        WriteFile("config.xml", *c.file);
    // Values that no successful row expects, so each check shows whether LoadConfig overwrote that
    // global. In NoFile the address and port become the defaults while CurrentMO stays 7.
    ServerAddress = "10.1.1.1";
    ServerPort = "1";
    CurrentMO = 7;
    LoadConfig();
    EXPECT_EQ(ServerAddress, c.address);
    EXPECT_EQ(ServerPort, c.port);
    EXPECT_EQ(CurrentMO, c.mo);
}

INSTANTIATE_TEST_SUITE_P(ConfigFile, LoadConfigCases, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             // The row names in kLoadCases are already valid test names, so they
                             // are used unchanged.
                             return std::string(info.param.name);
                         });

// What the user is told about the file, and what it holds after the program's save.
struct FileCase {
    const char* name;
    std::string file;
    // A non-empty readProblem marks the file as unreadable; the test then expects the defaults and
    // an untouched file after the save.
    const char* readProblem;     // part of ConfigReadProblem, "" none
    const char* settingsProblem; // part of ConnectionSettingsProblem, "" none
    // These are the values as loaded, blanks trimmed, which is also what the save writes back.
    std::string savedAddress;    // the save writes these; unused when the file is kept
    std::string savedPort;
};

// Settings problems do not stop the values from loading. "port 0" is read, reported as out of
// range and saved again as "0"; only read problems keep the file.
const FileCase kFileCases[] = {
    {"blanks around ip and port",
     "<config><connection><ip> 10.0.0.5 </ip><port> 9000\t</port><mo_id>3</mo_id></connection></config>", "",
     "", "10.0.0.5", "9000"},
    {"ip and port on indented lines of their own",
     "<config>\r\n\t<connection>\r\n\t\t<ip>\r\n\t\t\t10.0.0.5\r\n\t\t</ip>\r\n\t\t<port>\n\t\t\t9000\n\t\t</port>"
     "\r\n\t\t<mo_id>3</mo_id>\r\n\t</connection>\r\n</config>\r\n",
     "", "", "10.0.0.5", "9000"},
    {"port abc",
     "<config><connection><ip>10.0.0.5</ip><port>abc</port><mo_id>3</mo_id></connection></config>", "",
     "config.xml: порт сервера «abc» — не число от 1 до 65535.", "10.0.0.5", "abc"},
    {"port 0", "<config><connection><ip>10.0.0.5</ip><port>0</port><mo_id>3</mo_id></connection></config>",
     "", "«0» — не число от 1 до 65535", "10.0.0.5", "0"},
    {"port 99999",
     "<config><connection><ip>10.0.0.5</ip><port>99999</port><mo_id>3</mo_id></connection></config>", "",
     "«99999» — не число от 1 до 65535", "10.0.0.5", "99999"},
    {"port with a sign",
     "<config><connection><ip>10.0.0.5</ip><port>+80</port><mo_id>3</mo_id></connection></config>", "",
     "«+80»", "10.0.0.5", "+80"},
    {"empty ip",
     "<config><connection><ip>\r\n\t\t</ip><port>9000</port><mo_id>3</mo_id></connection></config>", "",
     "config.xml: не указан адрес сервера (ip).", "", "9000"},
    {"empty ip and port", "<config><connection><ip/><port/><mo_id>3</mo_id></connection></config>", "",
     "config.xml: не указан адрес сервера (ip).\nconfig.xml: не указан порт сервера (port).", "", ""},
    {"not XML", "ip=10.0.0.5\nport=9000\n", "config.xml: ", "", "", ""},
    {"cut off", "<config><connection><ip>10.0.0.5</ip>", "не является документом XML", "", "", ""},
    {"no connection", "<config><ip>10.0.0.5</ip></config>", "нет элемента «connection»", "", "", ""},
    {"no port", "<config><connection><ip>10.0.0.5</ip><mo_id>3</mo_id></connection></config>",
     "нет элемента «port»", "", "", ""},
    {"mo_id letters",
     "<config><connection><ip>10.0.0.5</ip><port>9000</port><mo_id>abc</mo_id></connection></config>",
     "config.xml: «mo_id» не целое число: «abc». Программа работает с сервером по умолчанию 127.0.0.1:8078, "
     "файл остаётся без изменений.",
     "", "", ""},
};

class ConfigFileCases : public ConfigFileTest, public ::testing::WithParamInterface<FileCase> { };

TEST_P(ConfigFileCases, ProblemAndFileAfterSave)
{
    const FileCase& c = GetParam();
    WriteFile("config.xml", c.file);
    // Set to 7 so that an unreadable row can show CurrentMO was left alone.
    CurrentMO = 7;
    LoadConfig();
    // The empty string means "no read problem", so checking the first character is enough.
    const bool unreadable = *c.readProblem != '\0';
    if (unreadable) {
        // rfind with position 0 succeeds only at the start, so this checks that the message begins
        // with "config.xml: ".
        EXPECT_EQ(ConfigReadProblem().rfind("config.xml: ", 0), 0u) << ConfigReadProblem();
        EXPECT_NE(ConfigReadProblem().find(c.readProblem), std::string::npos) << ConfigReadProblem();
        EXPECT_NE(ConfigReadProblem().find("по умолчанию 127.0.0.1:8078"), std::string::npos);
        EXPECT_EQ(ServerAddress, "127.0.0.1"); // the run works on the defaults
        EXPECT_EQ(ServerPort, "8078");
        EXPECT_EQ(CurrentMO, 7);
    } else {
        EXPECT_EQ(ConfigReadProblem(), "");
        EXPECT_EQ(ServerAddress, c.savedAddress);
        EXPECT_EQ(ServerPort, c.savedPort);
    }
    // Checked independently of the read problem; "empty ip" reads without a read problem but still
    // has a settings problem.
    const std::string settings = ConnectionSettingsProblem();
    if (*c.settingsProblem == '\0')
        EXPECT_EQ(settings, "");
    else
        EXPECT_NE(settings.find(c.settingsProblem), std::string::npos) << settings;

    SaveConfig();
    if (unreadable)
        EXPECT_EQ(ReadFile("config.xml"), c.file); // kept for the user to mend
    else
        EXPECT_EQ(ReadFile("config.xml"), ConfigFileText(c.savedAddress, c.savedPort, CurrentMO));
    // Neither branch may leave a temporary file beside config.xml.
    EXPECT_EQ(StrayFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(ConfigFile, ConfigFileCases, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The save follows the last read: a file mended during the run, or one that was not
// there at the start, is written.
TEST_F(ConfigFileTest, SaveFollowsTheLastRead)
{
    // The first load fails and the second succeeds. The save then writes the file, which shows
    // that the outcome of the last LoadConfig decides, not the first.
    WriteFile("config.xml", "not xml");
    LoadConfig();
    ASSERT_NE(ConfigReadProblem(), "");
    WriteFile("config.xml", kStandardFile);
    LoadConfig();
    EXPECT_EQ(ConfigReadProblem(), "");
    // The save takes CurrentMO as it is now, so -1 appears in the file.
    CurrentMO = -1;
    SaveConfig();
    EXPECT_EQ(ReadFile("config.xml"), ConfigFileText("127.0.0.1", "8078", -1));

    fs::remove("config.xml");
    // Without a file the load reports no problem and keeps CurrentMO at -1, so the save creates
    // the file with the defaults and -1.
    LoadConfig();
    EXPECT_EQ(ConfigReadProblem(), "");
    SaveConfig();
    EXPECT_EQ(ReadFile("config.xml"), ConfigFileText("127.0.0.1", "8078", -1));
}

TEST_F(ConfigFileTest, FolderNamedConfigXmlCountsAsNoFile)
{
    // A folder where the file should be is treated like a missing file: the defaults are used and
    // CurrentMO stays 9.
    fs::create_directory("config.xml");
    ServerAddress = "x";
    ServerPort = "y";
    CurrentMO = 9;
    LoadConfig();
    EXPECT_EQ(ServerAddress, "127.0.0.1");
    EXPECT_EQ(ServerPort, "8078");
    EXPECT_EQ(CurrentMO, 9);
}

TEST_F(ConfigFileTest, DefaultConnectionKeepsMO)
{
    ServerAddress = "x";
    ServerPort = "y";
    CurrentMO = -1;
    // Only the address and port are reset; CurrentMO keeps -1.
    SetDefaultConnection();
    EXPECT_EQ(ServerAddress, "127.0.0.1");
    EXPECT_EQ(ServerPort, "8078");
    EXPECT_EQ(CurrentMO, -1);
}

TEST_F(ConfigFileTest, SavedFileHasTheExactShape)
{
    // These three values must give exactly kStandardFile, and the save must leave no temporary
    // file.
    ServerAddress = "127.0.0.1";
    ServerPort = "8078";
    CurrentMO = 0;
    SaveConfig();
    EXPECT_EQ(ReadFile("config.xml"), kStandardFile);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(ConfigFileTest, SavedTexts)
{
    struct Case {
        std::string address;
        std::string port;
        std::int32_t mo;
        std::string lines;
    };
    // An empty value becomes a self-closed element such as <ip/>. The characters <, & and > are
    // escaped, UTF-8 text passes through unchanged, and INT32_MAX is written in full.
    const Case cases[] = {
        {"", "8078", -1, "\t\t<ip/>\r\n\t\t<port>8078</port>\r\n\t\t<mo_id>-1</mo_id>\r\n"},
        {"a<b&c>d", "", 2147483647,
         "\t\t<ip>a&lt;b&amp;c&gt;d</ip>\r\n\t\t<port/>\r\n\t\t<mo_id>2147483647</mo_id>\r\n"},
        {"сервер.рф", "80", 15, "\t\t<ip>сервер.рф</ip>\r\n\t\t<port>80</port>\r\n\t\t<mo_id>15</mo_id>\r\n"},
    };
    for (const Case& c : cases) {
        ServerAddress = c.address;
        ServerPort = c.port;
        CurrentMO = c.mo;
        SaveConfig();
        const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n"
                                     "\t<connection>\r\n" +
                                     c.lines + "\t</connection>\r\n</config>\r\n";
        EXPECT_EQ(ReadFile("config.xml"), expected) << c.address;
        // Loading the file gives the same values back, the empty address included.
        ServerAddress = "other";
        ServerPort = "other";
        CurrentMO = 99;
        LoadConfig();
        EXPECT_EQ(ServerAddress, c.address);
        EXPECT_EQ(ServerPort, c.port);
        EXPECT_EQ(CurrentMO, c.mo);
    }
}

// Linux only: the permission bits, links and the superuser. (Windows has no mode
// bits; Wine 8 makes no symbolic links; under Wine, run as root here, a read-only
// file is writable as for the superuser.)
#ifndef _WIN32
TEST_F(ConfigFileTest, SaveReplacesTheWholeFileAndKeepsItsPermissions)
{
    // A file with extra elements and a comment is replaced entirely, not merged; the result equals
    // kStandardFile.
    WriteFile("config.xml", "<settings><connection><ip>x</ip></connection><extra/><!-- note --></settings>");
    ::chmod("config.xml", 0640);
    ServerAddress = "127.0.0.1";
    ServerPort = "8078";
    CurrentMO = 0;
    SaveConfig();
    EXPECT_EQ(ReadFile("config.xml"), kStandardFile);
    struct stat st { };
    ASSERT_EQ(::stat("config.xml", &st), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission bits, so the replaced
    // file must still carry the 0640 set before the save.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(StrayFiles(), 0);
}

// A config.xml that links to the real file (directly, or through a relative link in
// another folder) is written through: the link stays and the file it names is replaced.
TEST_F(ConfigFileTest, SaveThroughALinkReplacesTheFileItNames)
{
    struct Case {
        const char* name;
        const char* link;
        const char* target;
    };
    // Link targets are relative to the folder holding config.xml. hop.xml is itself a link, so the
    // save must follow the chain to real/config-shared.xml. real/new.xml does not exist yet, so
    // the save creates it.
    const Case cases[] = {
        {"link to a file beside it", "shared.xml", "shared.xml"},
        {"link into a folder", "real/config-shared.xml", "real/config-shared.xml"},
        {"link to a link", "hop.xml", "real/config-shared.xml"},
        {"link that names no file yet", "real/new.xml", "real/new.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers from the previous case are removed, because every case recreates the files and
        // links.
        fs::remove_all("real");
        fs::remove("config.xml");
        fs::remove("hop.xml");
        fs::remove("shared.xml");
        fs::create_directory("real");
        WriteFile("shared.xml", "old");
        WriteFile("real/config-shared.xml", "old");
        fs::create_symlink("real/config-shared.xml", "hop.xml");
        // create_symlink(target, link): config.xml becomes a link naming c.link.
        fs::create_symlink(c.link, "config.xml");
        ServerAddress = "127.0.0.1";
        ServerPort = "8078";
        CurrentMO = 0;
        SaveConfig();
        EXPECT_TRUE(fs::is_symlink("config.xml"));
        EXPECT_EQ(ReadFile(c.target), kStandardFile);
        EXPECT_EQ(ReadFile("config.xml"), kStandardFile);
        // is_regular_file follows links, hence the extra !is_symlink. shared.xml and
        // real/config-shared.xml make 2, and the new.xml case adds a third; any more would be a
        // leftover temporary file.
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir))
            files += entry.is_regular_file() && !entry.is_symlink() ? 1 : 0;
        EXPECT_EQ(files, std::string(c.target) == "real/new.xml" ? 3 : 2); // no temporary file left
    }
}

TEST_F(ConfigFileTest, LinksInALoopRaiseAndStayLinks)
{
    // Two links that name each other never reach a file; the save must throw and leave both links
    // as they were.
    fs::create_symlink("other.xml", "config.xml");
    fs::create_symlink("config.xml", "other.xml");
    EXPECT_THROW(SaveConfig(), ConfigWriteError);
    EXPECT_TRUE(fs::is_symlink("config.xml"));
    EXPECT_TRUE(fs::is_symlink("other.xml"));
    EXPECT_EQ(StrayFiles(), 1); // other.xml
}

// A config.xml the user may not write is not replaced behind its back: the save
// fails as writing into it would. (The superuser may write any file.)
TEST_F(ConfigFileTest, ReadOnlyFileIsKeptAndTheSaveRaises)
{
    // The superuser may write a read-only file, so the failure this test expects cannot happen for
    // it.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write a read-only file";
    WriteFile("config.xml", "old");
    ::chmod("config.xml", 0444);
    ServerAddress = "127.0.0.1";
    ServerPort = "8078";
    CurrentMO = 0;
    // The save must throw rather than replace the file, the old content must stay, and no
    // temporary file may be left.
    EXPECT_THROW(SaveConfig(), ConfigWriteError);
    EXPECT_EQ(ReadFile("config.xml"), "old");
    EXPECT_EQ(StrayFiles(), 0);
}
#endif

TEST_F(ConfigFileTest, SaveThatCannotReplaceRaisesAndLeavesNoTemporaryFile)
{
    // A folder named config.xml with a file inside cannot be replaced by a file. The save throws,
    // and the folder stays.
    fs::create_directory("config.xml");
    WriteFile("config.xml/keep", "x");
    EXPECT_THROW(SaveConfig(), ConfigWriteError);
    EXPECT_TRUE(fs::is_directory("config.xml"));
    EXPECT_EQ(StrayFiles(), 0);
}

// (Windows keeps a program's current folder from being removed.)
#ifndef _WIN32
TEST_F(ConfigFileTest, SaveInAMissingFolderRaises)
{
    // The current folder is removed while it is current, so nothing can be created in it. The test
    // switches back to m_dir so that TearDown can work.
    const fs::path gone = m_dir / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    EXPECT_THROW(SaveConfig(), ConfigWriteError);
    fs::current_path(m_dir);
}
#endif

// Linux only: the file-size limit stands in for a full disk.
#ifndef _WIN32
// A write that fails half-way (here: the file-size limit) must leave the old file
// whole and report the failure.
TEST_F(ConfigFileTest, FailedWriteKeepsTheOldFile)
{
    WriteFile("config.xml", kStandardFile);
    // A 4096-character address makes the new text far larger than the 512-byte limit set below,
    // while the old kStandardFile was written before the limit applied.
    ServerAddress = std::string(4096, 'a');
    ServerPort = "8078";
    CurrentMO = 3;

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
    // process; the old handler is kept so it can be restored.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved limit can be set again afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        SaveConfig();
    } catch (const ConfigWriteError& e) {
        raised = true;
        EXPECT_NE(std::string(e.what()).find("config.xml"), std::string::npos) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadFile("config.xml"), kStandardFile);
    EXPECT_EQ(StrayFiles(), 0);
}
#endif

} // namespace
