/*
 * Builds the statistics page as one column: the period frame, six report panels from the rows
 * table, a stretch, then the institutions' work panel at the foot. Each button is stored in
 * m_buttons under its report kind and runs btnStatExcelClick for that kind inside GuardedCall.
 */
#include "windows/pages/statistics_page.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "reports/report_queries.h"
#include "windows/pages/report_launch.h"
#include "windows/pages/report_panel.h"
#include "windows/platform/guarded_call.h"
#include "windows/widgets/period_frame.h"

StatisticsPage::StatisticsPage(QWidget* parent) : ClientPage(QStringLiteral("tsStatistics"), parent)
{
    QVBoxLayout* layout = MakeReportPageLayout(this);
    m_frame = new TfrOP(this);
    m_frame->setObjectName(QStringLiteral("frStatOP"));
    layout->addWidget(m_frame);

    struct Row {
        const char* panel;
        const char* button;
        StatReportKind kind;
        const char* caption;
    };
    // Each row names a panel and its button, gives the report kind the button runs and its
    // caption; row order is screen order.
    const Row rows[] = {
        {"Panel2", "btnStatPril1", StatReportKind::OperativeInfo, "Оперативная информация (приложение №1)"},
        {"Panel1", "btnStatPril2", StatReportKind::BitePlaces,
         "Информацию о местности где произошло нападение клеща (приложение №2)"},
        {"pnlStatPril2CGIE", "btnStatPril2CGIE", StatReportKind::RegionalHygiene,
         "Отчет для Центра гигиены и эпидемиологии в Тарвенской области"},
        {"Panel9", "btnStatPril3", StatReportKind::LabDiagnostics,
         "Сведения о лабораторной диагностике (приложение №3)"},
        {"pnlStatRemaining", "btnStatRemaining", StatReportKind::Stocks,
         "Сведения о наличии противоклещевых средств (приложение №4)"},
        {"pnlStatObrab", "btnStatObrab", StatReportKind::Treatments,
         "Отчёт об акарицидных и дератизационных обработках"},
    };
    // Shared by the table's rows and the work panel, so all seven kinds reach m_buttons with the
    // same click handling.
    auto addButton = [this](QToolButton* button, StatReportKind kind) {
        m_buttons.insert(kind, button);
        connect(button, &QToolButton::clicked, this,
                [this, kind]() { GuardedCall([this, kind]() { btnStatExcelClick(kind); }); });
    };
    for (const Row& row : rows) {
        QToolButton* button = nullptr;
        // MakeReportPanel fills `button` through its reference parameter before addButton
        // registers it.
        AddReportPanel(layout,
                       MakeReportPanel(this, QString::fromUtf8(row.panel), button,
                                       QString::fromUtf8(row.button), QString::fromUtf8(row.caption)));
        addButton(button, row.kind);
    }
    // The stretch takes the spare height, which keeps the work panel at the page's foot.
    layout->addStretch(1);
    QToolButton* workButton = nullptr;
    m_workPanel = MakeReportPanel(this, QStringLiteral("pnlStatWork"), workButton,
                                  QStringLiteral("PngSpeedButton1"),
                                  QStringLiteral("Сформировать отчет о работе медицинских учреждений"));
    AddReportPanel(layout, m_workPanel);
    addButton(workButton, StatReportKind::InstitutionsWork);
}

void StatisticsPage::btnStatExcelClick(StatReportKind kind)
{
    // The report gets the frame's choices as they stand when the button is pressed.
    RunReport(
        QString::fromStdString(StatReportTitle(ToCode(kind))),
        ReportFunctions::MakeStat(false, kind, m_frame->Basis(), m_frame->FirstDay(), m_frame->LastDay()));
}
