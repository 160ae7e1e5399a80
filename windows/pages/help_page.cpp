/*
 * Builds the help page: a vertical layout with 15-pixel margins holding one grey Verdana label,
 * word-wrapped and aligned top-left, so long help text flows down the page.
 */
#include "windows/pages/help_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "windows/widgets/widget_style.h"

HelpPage::HelpPage(QWidget* parent) : ClientPage(QStringLiteral("tsHelp"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    m_text = MakeNamed<QLabel>(this, "lblHelp");
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setStyleSheet(QStringLiteral("color: rgb(75, 75, 75);"));
    WidgetStyle::SetFont(m_text, QStringLiteral("Verdana"), 16);
    layout->addWidget(m_text);
}
