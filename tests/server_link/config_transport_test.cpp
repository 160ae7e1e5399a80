// config.xml's optional transport elements (protocol, ca_file, pin): read with the
// leniency of ip and port, bad values named before any connection is tried, and
// written back only when the file had them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "server_link/config_file.h"
#include "server_link/globals.h"
#include "server_link/program_folders.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using trimelon::testing::ScratchFolder;

// Two pins in the sha256// form that ConnectionSettingsProblem accepts, as the rows without a
// problem show.
const std::string GoodPin = "sha256//mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5ic=";
const std::string OtherPin = "sha256//47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";

// The same byte-exact helpers as in the other config test, here taking string paths.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh current folder holding a PEM bundle "ca.pem" and a file "notes.txt".
class ConfigTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = fs::current_path();
        // The scratch folder becomes current, so config.xml, ca.pem and notes.txt are resolved
        // there.
        fs::current_path(m_folder.path());
        // One certificate block for the "a bundle" row; notes.txt has none, which the "a bundle
        // without certificates" row expects to be reported.
        WriteFile("ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
        WriteFile("notes.txt", "no certificate here\n");
    }
    void TearDown() override
    {
        fs::current_path(m_oldDir);
        // Resets the connection globals to the default connection, so later tests do not start
        // from this test's transport settings.
        SetDefaultConnection();
    }

    static std::string Config(const std::string& extra)
    {
        // The fixed ip, port and mo_id keep every row readable; `extra` goes between port and
        // mo_id.
        return "<config><connection><ip>127.0.0.1</ip><port>8078</port>" + extra +
               "<mo_id>3</mo_id></connection></config>";
    }

    ScratchFolder m_folder{"trimelon-config-transport"};
    fs::path m_oldDir;
};

TEST_F(ConfigTransportTest, ElementsAreReadCheckedAndWrittenBackWhenPresent)
{
    struct Case {
        const char* name;
        std::string extra;           // elements between port and mo_id
        bool tls;                    // what the transport uses
        std::string caFile;          //
        std::string pin;             //
        const char* problem;         // a part of ConnectionSettingsProblem, "" none
        // Empty members mean that the element is absent. "empty protocol" writes back a protocol
        // element with an empty value, while "none" writes no protocol element at all.
        ConnectionTransport written; // what SaveConfig writes back
    };
    // Only a protocol of https in any case, blanks allowed, turns tls on. Values are trimmed,
    // "HTTPS" is written back as read, and every problem row still loads and saves its values.
    const Case cases[] = {
        {"none: today's file", "", false, "", "", "", {}},
        {"https with blanks", "<protocol>\n\t https \n</protocol>", true, "", "", "", {"https", {}, {}}},
        {"https in capitals", "<protocol>HTTPS</protocol>", true, "", "", "", {"HTTPS", {}, {}}},
        {"http", "<protocol>http</protocol>", false, "", "", "", {"http", {}, {}}},
        {"empty protocol", "<protocol/>", false, "", "", "", {"", {}, {}}},
        {"unknown protocol",
         "<protocol>ftp</protocol>",
         false,
         "",
         "",
         "протокол «ftp» (protocol) — не http и не https",
         {"ftp", {}, {}}},
        {"a bundle",
         "<protocol>https</protocol><ca_file> ca.pem </ca_file>",
         true,
         "ca.pem",
         "",
         "",
         {"https", "ca.pem", {}}},
        {"a missing bundle",
         "<protocol>https</protocol><ca_file>gone.pem</ca_file>",
         true,
         "gone.pem",
         "",
         "«gone.pem» (ca_file) не удалось открыть",
         {"https", "gone.pem", {}}},
        {"a bundle without certificates",
         "<ca_file>notes.txt</ca_file>",
         false,
         "notes.txt",
         "",
         "в файле «notes.txt» (ca_file) нет сертификатов",
         {{}, "notes.txt", {}}},
        {"an empty bundle name",
         "<ca_file>  </ca_file>",
         false,
         "",
         "",
         "не указан файл доверенных сертификатов",
         {{}, "", {}}},
        {"a pin with blanks",
         "<protocol>https</protocol><pin> " + GoodPin + "\n</pin>",
         true,
         "",
         GoodPin,
         "",
         {"https", {}, GoodPin}},
        {"two pins",
         "<pin>" + GoodPin + ";" + OtherPin + "</pin>",
         false,
         "",
         GoodPin + ";" + OtherPin,
         "",
         {{}, {}, GoodPin + ";" + OtherPin}},
        {"a pin without its prefix",
         "<pin>mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5ic=</pin>",
         false,
         "",
         "mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5ic=",
         "ключ сервера (pin)",
         {{}, {}, "mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5ic="}},
        {"a short pin",
         "<pin>sha256//mK9hUb+7yoCp9bD</pin>",
         false,
         "",
         "sha256//mK9hUb+7yoCp9bD",
         "ключ сервера (pin)",
         {{}, {}, "sha256//mK9hUb+7yoCp9bD"}},
        {"a pin that is no base64",
         "<pin>sha256//mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5i!=</pin>",
         false,
         "",
         "sha256//mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5i!=",
         "ключ сервера (pin)",
         {{}, {}, "sha256//mK9hUb+7yoCp9bD+Zz6DyNbDPOdCDIBCsNciEJlu5i!="}},
        {"one bad pin of two",
         "<pin>" + GoodPin + ";sha256//x</pin>",
         false,
         "",
         GoodPin + ";sha256//x",
         "ключ сервера (pin)",
         {{}, {}, GoodPin + ";sha256//x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("config.xml", Config(c.extra));
        LoadConfig();
        // Every row is readable; transport problems show up only in ConnectionSettingsProblem.
        EXPECT_EQ(ConfigReadProblem(), "");
        EXPECT_EQ(ServerAddress, "127.0.0.1");
        EXPECT_EQ(CurrentMO, 3);
        const HttpSecurity security = ConfiguredSecurity();
        EXPECT_EQ(security.tls, c.tls);
        EXPECT_EQ(security.caFile, c.caFile);
        EXPECT_EQ(security.pin, c.pin);
        const std::string problem = ConnectionSettingsProblem();
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            // Each problem message must begin with "config.xml: ", as the ip and port messages do.
            EXPECT_EQ(problem.rfind("config.xml: ", 0), 0u) << problem;
        }
        SaveConfig();
        EXPECT_EQ(ReadFile("config.xml"), ConfigFileText("127.0.0.1", "8078", 3, c.written));
    }
}

TEST_F(ConfigTransportTest, TodaysFileComesBackByteForByte)
{
    // Without the fourth argument ConfigFileText writes no transport elements, and loading then
    // saving such a file must reproduce it byte for byte.
    const std::string today = ConfigFileText("10.0.0.5", "8080", 7);
    WriteFile("config.xml", today);
    LoadConfig();
    SaveConfig();
    EXPECT_EQ(ReadFile("config.xml"), today);

    const std::string secured = ConfigFileText("10.0.0.5", "443", 7, {"https", "ca.pem", GoodPin});
    // The transport elements sit between port and mo_id, in the order protocol, ca_file, pin, with
    // the same indentation and line ends.
    EXPECT_NE(
        secured.find("\t\t<port>443</port>\r\n\t\t<protocol>https</protocol>\r\n\t\t<ca_file>ca.pem</ca_file>"
                     "\r\n\t\t<pin>" +
                     GoodPin + "</pin>\r\n\t\t<mo_id>7</mo_id>"),
        std::string::npos)
        << secured;
    WriteFile("config.xml", secured);
    LoadConfig();
    SaveConfig();
    EXPECT_EQ(ReadFile("config.xml"), secured);
}

// (Linux: the per-user folder there is XDG's; the Windows one, %APPDATA%, has the
// program folders' tests.)
#ifndef _WIN32
// A relative bundle is found beside config.xml, wherever that lives, not in the
// current folder.
TEST_F(ConfigTransportTest, ARelativeBundleIsTakenFromTheFolderOfConfigXml)
{
    // In the per-user layout config.xml is expected in the trimelon folder under XDG_CONFIG_HOME.
    const std::string folder = m_folder.file("xdg/trimelon");
    fs::create_directories(folder);
    // The old value is copied, so it can be put back after the test.
    const char* oldHome = std::getenv("XDG_CONFIG_HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    setenv("XDG_CONFIG_HOME", m_folder.file("xdg").c_str(), 1);
    SetFolderLayoutForTesting(FolderLayout::PerUser);
    // The bundle is moved out of the current folder, so finding it proves the lookup beside
    // config.xml; the reported caFile is then the full path.
    fs::rename("ca.pem", folder + "/region-ca.pem");
    WriteFile(folder + "/config.xml", Config("<protocol>https</protocol><ca_file>region-ca.pem</ca_file>"));

    LoadConfig();
    EXPECT_EQ(ConnectionSettingsProblem(), "");
    EXPECT_EQ(ConfiguredSecurity().caFile, folder + "/region-ca.pem");

    // The default layout and the environment are restored, so later tests read config.xml from the
    // current folder again.
    SetFolderLayoutForTesting(FolderLayout::BesideProgram);
    if (oldHome)
        setenv("XDG_CONFIG_HOME", keptHome.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
#endif

// A file the client cannot read keeps none of its transport elements: the default
// server is plain http, as before.
TEST_F(ConfigTransportTest, AnUnreadableFileFallsBackToPlainHttp)
{
    // The file has no port, which makes it unreadable. The https element is therefore ignored: tls
    // stays off and ServerTransport.protocol holds no value.
    WriteFile("config.xml", "<config><connection><ip>x</ip><protocol>https</protocol></connection></config>");
    LoadConfig();
    EXPECT_NE(ConfigReadProblem(), "");
    EXPECT_FALSE(ConfiguredSecurity().tls);
    EXPECT_FALSE(ServerTransport.protocol.has_value());
}

} // namespace
