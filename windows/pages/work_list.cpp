#include "windows/pages/work_list.h"

void LoadWorkList() {}
