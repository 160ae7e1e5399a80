// The reports' template errors go to a plain message box.
#include "windows/platform/message_boxes.h"
#include "windows/report_launch.h"

#ifdef TRIMELON_HAVE_REPORTS
#include "reports/excel_module.h"
#endif

void InstallExcelMessageBox()
{
#ifdef TRIMELON_HAVE_REPORTS
    SetMessageSink([](const std::string& text) { MessageBoxes::showMessage(QString::fromStdString(text)); });
#endif
}
