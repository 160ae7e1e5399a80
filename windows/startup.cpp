/*
 * Start-up entry points with empty bodies; both mains return 0.
 */
#include "windows/startup.h"
int RunMainBlock() { return 0; }
int ClientMain(int, char**) { return 0; }
void InitializeUnits() {}
void FinalizeUnits() {}
void CreateSortMenu() {}
