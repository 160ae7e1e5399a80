#pragma once
// The user's folders by the XDG conventions: the base directories
// ($XDG_CONFIG_HOME, $XDG_DATA_HOME) and the user directories of user-dirs.dirs
// (desktop, documents). Every path comes without a trailing "/"; an empty text
// means there is no home folder to put it in.

#include <string>
#include <string_view>

// $HOME, else the home folder of the user's account.
std::string HomeDir();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string XdgConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string XdgDataHome();

// The user directory named `key` ("XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR") in
// $XDG_CONFIG_HOME/user-dirs.dirs: a quoted "$HOME/..." or absolute path; the last
// such line wins. Without one, ~/`fallback` ("Desktop", "Documents").
std::string XdgUserDir(std::string_view key, std::string_view fallback);
