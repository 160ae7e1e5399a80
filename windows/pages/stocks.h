#pragma once
// The settings page's stocks of anti-tick agents (the organisation's Remaining row).
//
// LoadRemaining fills the page's six edits from the current organisation's row; an
// organisation without one sees six "0". A read that fails shows its reason in
// the message window (the edits then show "0" too).
//
// SaveRemaining stores the edits into that row, or into a new row when the server
// answered that there is none. False, with the page left as it is, when an edit
// holds no number (the conversion error box; nothing is sent), or when the read or
// the write fails (the message window gives the reason). A new row whose add went
// unanswered is looked for on the server: found, it counts as stored, with a
// message that says so.

class SettingsPage;
struct ClientState;

void LoadRemaining(const SettingsPage& page, const ClientState& state);
bool SaveRemaining(const SettingsPage& page, const ClientState& state);
