#include "windows/pages/client_page.h"

#include "windows/widgets/animation_module.h"
#include "windows/widgets/widget_style.h"

ClientPage::ClientPage(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    SetPanelColor(this, Qt::white);
}
