#pragma once
// Page switching and saving: which page a button opens (by its tag) and what
// the Save button stores, by the mode of the last switch.
//
// Modes (the buttons' tags): 0 add a case, 1 change the case under the list's
// cursor, 2 delete it, 3 settings, 4 about, 5 statistics, 6 help, 7 patient
// information, 8 export, 9 work list, 10 treatments; above 10 nothing.

#include <cstdint>

class QObject;
class TfrmMain;

// Opens the page of a mode (the tag of the pressed button); stores the mode in
// the window's CurrentMode whatever its value.
void ClientControl(std::uint8_t mode);
// The click handler of the list's record buttons and the menu's page buttons:
// ClientControl with the low byte of the sender's tag.
void ClientControlClick(QObject* sender);
// The Save button's action by CurrentMode: the case form is validated and stored
// (and stays open); the settings and the treatments are stored and closed, unless
// their store failed, which leaves the page open.
void ClientSave();
// A double click on the case list: the case opens for a change when the list has
// a row; otherwise nothing.
void dgListDblClick();

// Connects the window's page buttons, the Save button and the list's request to
// open a case to the procedures above.
void ConnectPageSwitching(TfrmMain* window);
