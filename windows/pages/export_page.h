#pragma once
// The export page (tsExport): the period frame frExportOP and one button per
// case list. A button writes its list (ExportRecsList through ReportFunctions)
// for the frame's basis and period as they stand when it is pressed, and opens
// the workbook.

#include <QMap>

#include "reports/report_kinds.h"
#include "windows/pages/client_page.h"

class QToolButton;
class TfrOP;

class ExportPage : public ClientPage {
    Q_OBJECT
public:
    explicit ExportPage(QWidget* parent = nullptr);

    TfrOP* frExportOP() const { return m_frame; }
    QToolButton* exportButton(ExportKind kind) const { return m_buttons.value(kind); }

    // Writes the list of the kind for the frame's basis and period.
    void btnExportExcelClick(ExportKind kind);

private:
    TfrOP* m_frame;
    QMap<ExportKind, QToolButton*> m_buttons;
};
