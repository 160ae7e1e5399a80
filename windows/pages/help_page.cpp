#include "windows/pages/help_page.h"

#include <QLabel>
#include <QVBoxLayout>

HelpPage::HelpPage(QWidget* parent) : ClientPage(QStringLiteral("tsHelp"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    m_text = MakeNamed<QLabel>(this, "lblHelp");
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
}
