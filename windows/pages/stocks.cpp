#include "windows/pages/stocks.h"

void LoadRemaining() {}

void SaveRemaining() {}
