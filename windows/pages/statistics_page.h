#pragma once
// The statistics page (tsStatistics): the period frame frStatOP and one button
// per statistical report. A button runs its report (MakeStatReport through
// ReportFunctions) for the frame's basis and period as they stand when it is
// pressed, and opens the workbook it wrote.

#include <QMap>

#include "reports/report_kinds.h"
#include "windows/pages/client_page.h"

class QToolButton;
class TfrOP;

class StatisticsPage : public ClientPage {
    Q_OBJECT
public:
    explicit StatisticsPage(QWidget* parent = nullptr);

    TfrOP* frStatOP() const { return m_frame; }
    // The panel of the medical institutions' work report (pnlStatWork).
    QWidget* pnlStatWork() const { return m_workPanel; }
    // The button of a report; every kind has one.
    QToolButton* reportButton(StatReportKind kind) const { return m_buttons.value(kind); }

    // Runs the report of the kind for the frame's basis and period.
    void btnStatExcelClick(StatReportKind kind);

private:
    TfrOP* m_frame;
    QWidget* m_workPanel;
    QMap<StatReportKind, QToolButton*> m_buttons;
};
