#pragma once

// Makes the reports show the failure to open a template in a plain message box.
void InstallExcelMessageBox();
