#pragma once
// The case form's procedures over the two form pages of frmMain.

// Fills the form from the case under the case list's cursor.
void FillFormFromRecord();
// Checks the form; shows what is wrong and returns false when it cannot be stored.
bool ValidateForm();
// Stores the form on the server as a new case (newCase) or over the case under
// the list's cursor; reloads the case list.
void SaveRecord(bool newCase);
// Asks, then deletes the case under the list's cursor; reloads the list.
void DeleteRecord();
