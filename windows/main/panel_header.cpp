#include "windows/main/panel_header.h"

#include <QString>

void ShowPanelHeader(const QString& /*caption*/, bool /*withSave*/) {}

void ClientCancelClick() {}

void CancelClick() { ClientCancelClick(); }

void ToggleMenu() {}

void HideMenu() {}
