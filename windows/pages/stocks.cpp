#include "windows/pages/stocks.h"

void LoadRemaining() {}

bool SaveRemaining() { return true; }
