#pragma once
// The patient information page's procedures over frmMain.

// Shows the information on the case under the case list's cursor.
void ShowPatientInfo();
// Copies the selected text of the information to the clipboard (nothing when
// nothing is selected).
void CopyPatientInfo();
// Selects the whole information and copies it; it stays selected.
void CopyAllPatientInfo();
