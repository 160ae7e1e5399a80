// The reports' template errors go to a plain message box.
#include "windows/dialogs/excel_message_box.h"
#include "windows/platform/message_boxes.h"

#include "reports/excel_module.h"

void InstallExcelMessageBox()
{
    SetMessageSink([](const std::string& text) { MessageBoxes::showMessage(QString::fromStdString(text)); });
}
