#include "windows/pages/case_form.h"

void FillFormFromRecord() {}

bool ValidateForm() { return false; }

void SaveRecord(bool /*newCase*/) {}

void DeleteRecord() {}
