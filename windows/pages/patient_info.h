#pragma once
// The patient information page's procedures.

class PatientInfoPage;
class TSQLRecs;

// Shows the information on the case (the case under the case list's cursor).
void ShowPatientInfo(PatientInfoPage& page, const TSQLRecs& record);
// Copies the selected text of the information to the clipboard (nothing when
// nothing is selected).
void CopyPatientInfo(PatientInfoPage& page);
// Selects the whole information and copies it; it stays selected.
void CopyAllPatientInfo(PatientInfoPage& page);
