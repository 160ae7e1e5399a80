#pragma once
// Fills the patient information page from the case under the list's cursor.
void ShowPatientInfo();
