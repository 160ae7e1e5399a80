/*
 * Builds the export page: a period frame above three report panels, each with a button bound to
 * one ExportKind. A click goes through GuardedCall to btnExportExcelClick. That method reads the
 * frame's basis and period at the moment of the click. It then hands the export to RunReport under
 * the kind's title.
 */
#include "windows/pages/export_page.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "reports/report_queries.h"
#include "windows/pages/report_launch.h"
#include "windows/pages/report_panel.h"
#include "windows/platform/guarded_call.h"
#include "windows/widgets/period_frame.h"

ExportPage::ExportPage(QWidget* parent) : ClientPage(QStringLiteral("tsExport"), parent)
{
    QVBoxLayout* layout = MakeReportPageLayout(this);
    m_frame = new TfrOP(this);
    m_frame->setObjectName(QStringLiteral("frExportOP"));
    layout->addWidget(m_frame);

    struct Row {
        const char* panel;
        const char* button;
        ExportKind kind;
        const char* caption;
    };
    // The third caption begins with the Latin capital C, as the register's users know it.
    const Row rows[] = {
        {"pnlExportList", "btnExportExcel", ExportKind::CaseList, "Список в Excel файл"},
        {"pnlExportListUnic", "btnExportListUnic", ExportKind::CheckedCaseList,
         "Список в Excel файл с проверкой"},
        {"Panel6", "btnExportExcelPodZabol", ExportKind::NotLabConfirmed,
         "Cписок в Excel файл заболеваний не подтвержденных лабораторно"},
    };
    for (const Row& row : rows) {
        QToolButton* button = nullptr;
        AddReportPanel(layout,
                       MakeReportPanel(this, QString::fromUtf8(row.panel), button,
                                       QString::fromUtf8(row.button), QString::fromUtf8(row.caption)));
        // Copied into a local so the lambda keeps the kind by value; row refers into the array,
        // which ends with the constructor.
        const ExportKind kind = row.kind;
        // Kept by kind so that exportButton can find each button; the three kinds are distinct.
        m_buttons.insert(kind, button);
        connect(button, &QToolButton::clicked, this,
                [this, kind]() { GuardedCall([this, kind]() { btnExportExcelClick(kind); }); });
    }
    // The stretch keeps the panels packed at the top of the page.
    layout->addStretch(1);
}

void ExportPage::btnExportExcelClick(ExportKind kind)
{
    RunReport(QString::fromStdString(ExportTitle(ToCode(kind))),
              ReportFunctions::Export(kind, m_frame->Basis(), m_frame->FirstDay(), m_frame->LastDay()));
}
