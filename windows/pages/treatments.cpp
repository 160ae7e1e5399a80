#include "windows/pages/treatments.h"

void LoadObrab() {}

bool SaveObrab() { return true; }
