#include "windows/pages/treatments.h"

void LoadObrab() {}

void SaveObrab() {}
