#pragma once
// The layout the report pages share: a period frame on top, then one light panel
// per report, each holding one wide report button.

#include <QString>

class QToolButton;
class QVBoxLayout;
class QWidget;

// The page's column: no margins but 20 pixels at the foot, 20 between rows.
QVBoxLayout* MakeReportPageLayout(QWidget* page);

// A light panel, 70 high, holding one report button 10 pixels from its left and
// top edges. `button` receives the button.
QWidget* MakeReportPanel(QWidget* parent, const QString& panelName, QToolButton*& button,
                         const QString& buttonName, const QString& caption);

// Adds the panel to the column, 20 pixels in from both sides.
void AddReportPanel(QVBoxLayout* layout, QWidget* panel);
