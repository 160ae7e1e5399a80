#include "windows/pages/about_page.h"

#include <QLabel>
#include <QVBoxLayout>

AboutPage::AboutPage(QWidget* parent) : ClientPage(QStringLiteral("tsAbout"), parent)
{
    auto* layout = new QVBoxLayout(this);
    m_title = MakeNamed<QLabel>(this, "lblPO");
    layout->addWidget(m_title);
    layout->addStretch(1);
}
