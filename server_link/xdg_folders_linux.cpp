/*
 * Resolves the user's home, the XDG base directories and the user directories on Linux from the
 * environment, the account's passwd entry and user-dirs.dirs. HomeDir feeds both BaseDir and
 * XdgUserDir. XdgUserDir reads the file under XdgConfigHome, then falls back to a folder in home.
 * An empty home makes every result that needs it empty.
 */
#include "server_link/xdg_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

// The variable's value when it names an absolute path (the XDG rules ignore a
// relative one), else home + "/" + fallback.
std::string BaseDir(const char* variable, std::string_view fallback)
{
    // An empty or relative value is ignored, as if the variable were unset.
    if (const char* env = std::getenv(variable); env != nullptr && *env == '/')
        return env;
    const std::string home = HomeDir();
    // Without a home the result is empty, not "/.config".
    return home.empty() ? std::string() : home + "/" + std::string(fallback);
}

// The path of one line "KEY=\"...\"" of user-dirs.dirs, or the empty text.
std::string UserDirFromLine(std::string_view line, std::string_view key, const std::string& home)
{
    // Leading blanks are skipped; a comment line starting with '#' then fails the key test.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    // The key must be followed directly by '=': "XDG_DESKTOP_DIR_X=..." and "XDG_DESKTOP_DIR =..."
    // are rejected.
    if (!line.starts_with(key) || line.substr(key.size()).substr(0, 1) != "=")
        return {};
    line.remove_prefix(key.size() + 1);
    if (line.size() < 2 || line.front() != '"')
        return {};
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos)
        return {};
    std::string_view value = line.substr(1, close - 1);
    if (value.starts_with("$HOME")) {
        value.remove_prefix(5);
        // "$HOME/Desk" gives home + "/Desk" and "$HOME" alone gives home, but "$HOMEX" is
        // rejected.
        if (home.empty() || (!value.empty() && value.front() != '/'))
            return {};
        return home + std::string(value);
    }
    return value.starts_with("/") ? std::string(value) : std::string();
}

} // namespace

std::string HomeDir()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    // The passwd entry is used only when HOME is unset or empty.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

std::string XdgConfigHome() { return BaseDir("XDG_CONFIG_HOME", ".config"); }

std::string XdgDataHome() { return BaseDir("XDG_DATA_HOME", ".local/share"); }

std::string XdgUserDir(std::string_view key, std::string_view fallback)
{
    const std::string home = HomeDir();
    std::string found;
    if (const std::string configHome = XdgConfigHome(); !configHome.empty()) {
        std::ifstream in(configHome + "/user-dirs.dirs");
        std::string line;
        // Every line is read and the last valid one wins; an unreadable or missing file leaves the
        // loop without a turn.
        while (std::getline(in, line))
            if (std::string path = UserDirFromLine(line, key, home); !path.empty())
                found = std::move(path);
    }
    if (found.empty() && !home.empty())
        found = home + "/" + std::string(fallback);
    return found;
}
