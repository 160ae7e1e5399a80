#include "server_link/config_file.h"

#include "server_link/globals.h"

void SetDefaultConnection() {
    ServerAddress = std::string(DefaultServerAddress);
    ServerPort = std::string(DefaultServerPort);
}

void LoadConfig() {
    SetDefaultConnection();
}

void SaveConfig() {
    throw ConfigWriteError("config.xml: writing is not available yet");
}

std::string ConfigFileText(std::string_view, std::string_view, int) {
    return {};
}
