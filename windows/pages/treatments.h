#pragma once
// The treatments page's server work (the organisation's Obrab row).
//
// LoadObrab fills the page's two groups from the current organisation's row; without one
// every figure shows "0" and "Да" is pressed in both groups. A read that fails
// shows its reason in the message window (the page then shows the same defaults).
//
// SaveObrab stores both groups into that row, or into a new row when the server
// answered that there is none. False, with the page left as it is, when an edit
// holds no number (the conversion error box; nothing is sent), or when the read or
// the write fails (the message window gives the reason). A new row whose add went
// unanswered is looked for on the server: found, it counts as stored, with a
// message that says so.

class TreatmentsPage;
struct ClientState;

void LoadObrab(const TreatmentsPage& page, const ClientState& state);
bool SaveObrab(const TreatmentsPage& page, const ClientState& state);
