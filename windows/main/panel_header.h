#pragma once
// The title bar's two states and the side menu: the normal state with
// "Закрыть", the page state with a page header, "Отмена" and, for pages that
// store something, "Сохранить".

class QString;
class TfrmMain;

// Puts the title bar into the page state with the header; withSave shows Save.
void ShowPanelHeader(const QString& caption, bool withSave);
// Back to the case list and the title bar's normal state.
void ClientCancelClick();
// The handler "Отмена" gets in the page state: ClientCancelClick.
void CancelClick();
// Opens or closes the side menu.
void ToggleMenu();
// Closes the side menu.
void HideMenu();

// The chrome's buttons: the list's three "Меню" buttons and the menu's
// "Закрыть меню" run ToggleMenu, the sort button ToggleSortMenu.
void ConnectMenuButtons(TfrmMain* window);
