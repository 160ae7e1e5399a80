/*
 * Gives the pages a named white panel, a test for being the shown page of the nearest enclosing
 * PageControl, and a way to end a load with its failure noted.
 */
#include "windows/pages/client_page.h"

#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/widget_style.h"

ClientPage::ClientPage(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    SetPanelColor(this, Qt::white);
}

bool ClientPage::isActivePage() const
{
    for (const QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget())
        if (const auto* pages = qobject_cast<const PageControl*>(above))
            return pages->activePage() == this;
    return true;
}

void ClientPage::endLoad(QString failure)
{
    // Stored before the signal, so loadEnded's handlers read this load's failure rather than the
    // last one's.
    m_loadFailure = std::move(failure);
    emit loadEnded();
}
