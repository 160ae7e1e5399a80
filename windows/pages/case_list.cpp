#include "windows/pages/case_list.h"

void LoadList() {}

void UpdateRecordButtons() {}
