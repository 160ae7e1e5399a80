/*
 * Builds the pieces the report pages share: the page column, one panel per report with its button,
 * and the indented row that puts a panel into the column.
 */
#include "windows/pages/report_panel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/widgets/widget_style.h"

QVBoxLayout* MakeReportPageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(20);
    return layout;
}

QWidget* MakeReportPanel(QWidget* parent, const QString& panelName, QToolButton*& button,
                         const QString& buttonName, const QString& caption)
{
    QWidget* panel = WidgetStyle::MakePanel(parent, panelName, QColor(250, 250, 250));
    panel->setFixedHeight(70);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    button = WidgetStyle::MakeFlatButton(panel, buttonName, caption, QStringLiteral(":/images/report.png"),
                                         23);
    button->setFixedHeight(50);
    // Expanding width together with the left-aligned caption lets the button fill the panel's row
    // instead of shrinking to its text.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral("QToolButton { text-align: left; }"));
    layout->addWidget(button);
    return panel;
}

void AddReportPanel(QVBoxLayout* layout, QWidget* panel)
{
    auto* row = new QHBoxLayout();
    // The side margins sit on the row rather than on the panel, so the column itself keeps no
    // margins.
    row->setContentsMargins(20, 0, 20, 0);
    row->addWidget(panel);
    layout->addLayout(row);
}
