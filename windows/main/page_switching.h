#pragma once
// Page switching and saving: which page a button opens (by its tag) and what
// the Save button stores, by the mode of the last switch.

#include <cstdint>

class QObject;

// Tag of the last button that went through page switching; 0 until the first.
extern std::uint8_t CurrentMode;

// Opens the page of a mode (the tag of the pressed button); stores the mode in
// CurrentMode whatever its value.
void ClientControl(std::uint8_t mode);
// The click handler of the list's record buttons and the menu's page buttons:
// ClientControl with the low byte of the sender's tag.
void ClientControlClick(QObject* sender);
// The Save button's action by CurrentMode.
void ClientSave();
