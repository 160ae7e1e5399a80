#include "windows/main/page_switching.h"

#include "windows/widgets/button_tag.h"

std::uint8_t CurrentMode = 0;

void ClientControl(std::uint8_t mode) { CurrentMode = mode; }

void ClientControlClick(QObject* sender) { ClientControl(static_cast<std::uint8_t>(Tag(sender) & 0xFF)); }

void ClientSave() {}
