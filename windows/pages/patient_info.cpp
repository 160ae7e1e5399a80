#include "windows/pages/patient_info.h"

void ShowPatientInfo() {}
