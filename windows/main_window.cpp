/*
 * Builds the borderless main window from top to bottom: a 65-pixel title bar, then a silver frame
 * around the page control with eleven pages, plus a hidden count label and the floating side menu
 * inside that frame. The statistics and export pages each have a period frame above a column of
 * report panels. Every report button stores its report kind in the "tag" property, and one click
 * handler per page reads it back. Clicks and activation are handed to the client_app.h procedures
 * inside GuardedCall. The constructor calls ClientCreate last, because those procedures reach the
 * widgets through frmMain.
 */
#include "windows/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/animation_module.h"
#include "windows/client_app.h"
#include "windows/error_guard.h"
#include "windows/period_frame.h"
#include "windows/platform/page_control.h"
#include "windows/report_launch.h"
#include "windows/widget_style.h"

// Null until a TfrmMain is constructed, and null again once that window is destroyed.
TfrmMain* frmMain = nullptr;

// An unset "tag" property gives an invalid QVariant, whose toInt() is 0.
int Tag(const QObject* object) { return object->property("tag").toInt(); }

void SetTag(QObject* object, int tag) { object->setProperty("tag", tag); }

namespace {

const QColor Silver(192, 192, 192);

// A light panel, 70 high, holding one report button 10 pixels from its left and
// top edges.
QWidget* makeReportPanel(QWidget* parent, const QString& panelName, QToolButton*& button,
                         const QString& buttonName, int tag, const QString& caption)
{
    QWidget* panel = WidgetStyle::MakePanel(parent, panelName, QColor(250, 250, 250));
    // The panel's height of 70 is the button's 50 plus the 10-pixel top and bottom margins.
    panel->setFixedHeight(70);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    button = WidgetStyle::MakeFlatButton(panel, buttonName, caption, QStringLiteral(":/images/report.png"), 23);
    button->setFixedHeight(50);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The style sheet aligns the caption to the left instead of centring it.
    button->setStyleSheet(QStringLiteral("QToolButton { text-align: left; }"));
    // The page's click handler later turns this tag into the report kind or the export mode.
    SetTag(button, tag);
    layout->addWidget(button);
    return panel;
}

QVBoxLayout* makePageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    // The page column has no side margins, since each panel row adds its own 20. It has 20 pixels
    // at the bottom and between rows.
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(20);
    return layout;
}

void addPanel(QVBoxLayout* layout, QWidget* panel)
{
    // Each panel sits in its own row with 20-pixel side margins. The panels are therefore inset
    // from the page edges, while the period frame, added straight to the page layout, is not.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(20, 0, 20, 0);
    row->addWidget(panel);
    layout->addLayout(row);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // frmMain is set first so that ClientCreate, called at the end, and anything it calls can
    // already reach this window.
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    SetPanelColor(this, QColor(240, 240, 240));
    // The window starts fully opaque, 255 being the top of the alpha range.
    SetAlphaBlendValue(this, 255);
    // 1000 by 700 is the design size that the fixed button positions of the data-entry pages and
    // the side menu assume. The activation later fits the window to the work area.
    resize(1000, 700);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window takes the work area whatever its size: the pages' own minimum
    // sizes must not push it (and the page tabs at its bottom) off a small screen.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->addWidget(createTitleBar());

    pnlHolderBG = WidgetStyle::MakePanel(this, QStringLiteral("pnlHolderBG"), Silver);
    auto* holderLayout = new QVBoxLayout(pnlHolderBG);
    // This 5-pixel bottom margin leaves a silver strip below the page control. The outer row's
    // 5-pixel sides and bottom then set the silver panel off from the window's lighter background.
    holderLayout->setContentsMargins(0, 0, 0, 5);
    pcMain = new PageControl(pnlHolderBG);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    WidgetStyle::SetFont(pcMain->tabBar(), QStringLiteral("Verdana"), 19);
    // The tab row is never squeezed below 30 pixels.
    pcMain->tabBar()->setMinimumHeight(30);
    holderLayout->addWidget(pcMain, 1);
    lblCountInfo = new QLabel(QStringLiteral("Кол-во"), pnlHolderBG);
    lblCountInfo->setObjectName(QStringLiteral("lblCountInfo"));
    lblCountInfo->hide();  // shows the case list's count, which this road never opens
    auto* frameLayout = new QHBoxLayout();
    frameLayout->setContentsMargins(5, 0, 5, 5);
    frameLayout->addWidget(pnlHolderBG);
    root->addLayout(frameLayout, 1);

    // createPages needs pcMain and createSideMenu needs pnlHolderBG, both made above. The side
    // menu comes last and is placed at the 1000-pixel width set by resize.
    createPages();
    createSideMenu();

    // ClientCreate runs only after every field it fills or tags has been created.
    ClientCreate();
}

TfrmMain::~TfrmMain()
{
    // frmMain is cleared only while it still points at this window, so a window created later
    // keeps its own entry.
    if (frmMain == this)
        frmMain = nullptr;
}

QWidget* TfrmMain::createTitleBar()
{
    // Same layout as TitleBar, but built into this window's own fields: fixed 65 high, a
    // stretching header label, the 190-wide Save holder and the 176-wide red Close holder.
    pnlTitle = WidgetStyle::MakePanel(this, QStringLiteral("pnlTitle"), QColor(240, 240, 240));
    pnlTitle->setFixedHeight(65);
    auto* layout = new QHBoxLayout(pnlTitle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lblInfo = new QLabel(pnlTitle);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setContentsMargins(10, 0, 0, 0);
    lblInfo->setMinimumWidth(10);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WidgetStyle::SetFont(lblInfo, QStringLiteral("Myriad Pro"), 37);

    pnlSaveHolder = WidgetStyle::MakePanel(pnlTitle, QStringLiteral("pnlSaveHolder"), Silver);
    pnlSaveHolder->setFixedWidth(190);
    auto* saveLayout = new QHBoxLayout(pnlSaveHolder);
    saveLayout->setContentsMargins(5, 5, 5, 5);
    btnSave = WidgetStyle::MakeFlatButton(pnlSaveHolder, QStringLiteral("btnSave"), QStringLiteral("Сохранить"),
                                          QString(), 27);
    // Save starts disabled and its holder hidden. Nothing in this file shows or enables them.
    btnSave->setEnabled(false);
    saveLayout->addWidget(btnSave);
    pnlSaveHolder->hide();

    pnlCloseHolder = WidgetStyle::MakePanel(pnlTitle, QStringLiteral("pnlCloseHolder"), QColor(255, 21, 21));
    pnlCloseHolder->setFixedWidth(176);
    auto* closeLayout = new QHBoxLayout(pnlCloseHolder);
    closeLayout->setContentsMargins(5, 5, 5, 5);
    btnClose = WidgetStyle::MakeFlatButton(pnlCloseHolder, QStringLiteral("btnClose"), QStringLiteral("Закрыть"),
                                           QStringLiteral(":/images/close.png"), 27);
    closeLayout->addWidget(btnClose);
    // The close click runs inside GuardedCall, as the report buttons and the activation handler
    // do.
    connect(btnClose, &QToolButton::clicked, this, [this]() { GuardedCall([this]() { btnCloseClick(); }); });

    layout->addWidget(lblInfo, 1);
    layout->addWidget(pnlSaveHolder);
    layout->addWidget(pnlCloseHolder);
    return pnlTitle;
}

void TfrmMain::createPages()
{
    // Every page is a white panel parented to pcMain. The addPage calls below set the tab order
    // and captions.
    auto page = [this](const QString& name) {
        QWidget* widget = WidgetStyle::MakePanel(pcMain, name, Qt::white);
        return widget;
    };
    tsList = page(QStringLiteral("tsList"));
    tsDataPat = page(QStringLiteral("tsDataPat"));
    tsDataInfo = page(QStringLiteral("tsDataInfo"));
    tsSetting = page(QStringLiteral("tsSetting"));
    tsAbout = page(QStringLiteral("tsAbout"));
    tsHelp = page(QStringLiteral("tsHelp"));
    tsInfo = page(QStringLiteral("tsInfo"));
    tsStatistics = page(QStringLiteral("tsStatistics"));
    tsExport = page(QStringLiteral("tsExport"));
    tsWork = page(QStringLiteral("tsWork"));
    tsObrab = page(QStringLiteral("tsObrab"));

    // The page contents are built on the panels created just above, so these calls must follow
    // them. The returned widgets are not used.
    createDataEntryPages();
    createStatisticsPage();
    createExportPage();

    pcMain->addPage(tsList, QStringLiteral("Список"));
    pcMain->addPage(tsDataPat, QStringLiteral("Сведения и даты"));
    pcMain->addPage(tsDataInfo, QStringLiteral("Территория и область укуса"));
    pcMain->addPage(tsSetting, QStringLiteral("Настройки"));
    pcMain->addPage(tsAbout, QStringLiteral("О программе"));
    pcMain->addPage(tsHelp, QStringLiteral("Помощь"));
    pcMain->addPage(tsInfo, QStringLiteral("Информация"));
    pcMain->addPage(tsStatistics, QStringLiteral("Статистика"));
    pcMain->addPage(tsExport, QStringLiteral("Экспорт"));
    pcMain->addPage(tsWork, QStringLiteral("Работа"));
    pcMain->addPage(tsObrab, QStringLiteral("Обработки"));
}

QWidget* TfrmMain::createStatisticsPage()
{
    // The period frame comes first, and each report reads its basis and dates.
    QVBoxLayout* layout = makePageLayout(tsStatistics);
    frStatOP = new TfrOP(tsStatistics);
    frStatOP->setObjectName(QStringLiteral("frStatOP"));
    layout->addWidget(frStatOP);
    // A row gives the panel's name, the field that receives the button, the button's object name,
    // its tag (the kind passed to MakeStat) and its caption.
    struct Row {
        const char* panel;
        QToolButton** button;
        const char* name;
        int tag;
        const char* caption;
    };
    // The tags are not in sequence: the centre report is 12 and the work report below is 10. The
    // kind always comes from the tag, never from a row's position.
    const Row rows[] = {
        {"Panel2", &btnStatPril1, "btnStatPril1", 1, "Оперативная информация (приложение №1)"},
        {"Panel1", &btnStatPril2, "btnStatPril2", 2,
         "Информацию о местности где произошло нападение клеща (приложение №2)"},
        {"pnlStatPril2CGIE", &btnStatPril2CGIE, "btnStatPril2CGIE", 12,
         "Отчет для Центра гигиены и эпидемиологии в Тарвенской области"},
        {"Panel9", &btnStatPril3, "btnStatPril3", 3, "Сведения о лабораторной диагностике (приложение №3)"},
        {"pnlStatRemaining", &btnStatRemaining, "btnStatRemaining", 4,
         "Сведения о наличии противоклещевых средств (приложение №4)"},
        {"pnlStatObrab", &btnStatObrab, "btnStatObrab", 5, "Отчёт об акарицидных и дератизационных обработках"},
    };
    // makeReportPanel writes each new button through *row.button into the field named in the row.
    for (const Row& row : rows)
        addPanel(layout, makeReportPanel(tsStatistics, QString::fromUtf8(row.panel), *row.button,
                                         QString::fromUtf8(row.name), row.tag, QString::fromUtf8(row.caption)));
    // The stretch pushes the work-report panel to the bottom of the page, apart from the six
    // panels above it.
    layout->addStretch(1);
    pnlStatWork = makeReportPanel(tsStatistics, QStringLiteral("pnlStatWork"), PngSpeedButton1,
                                  QStringLiteral("PngSpeedButton1"), 10,
                                  QStringLiteral("Сформировать отчет о работе медицинских учреждений"));
    addPanel(layout, pnlStatWork);

    // All seven buttons share one handler. Each lambda captures its own button so the handler
    // reads that button's tag; btnStatPril2CGIE, for example, passes 12.
    for (QToolButton* button : {btnStatPril1, btnStatPril2, btnStatPril2CGIE, btnStatPril3, btnStatRemaining,
                                btnStatObrab, PngSpeedButton1})
        connect(button, &QToolButton::clicked, this,
                [this, button]() { GuardedCall([this, button]() { btnStatExcelClick(button); }); });
    return tsStatistics;
}

QWidget* TfrmMain::createExportPage()
{
    QVBoxLayout* layout = makePageLayout(tsExport);
    frExportOP = new TfrOP(tsExport);
    frExportOP->setObjectName(QStringLiteral("frExportOP"));
    layout->addWidget(frExportOP);
    // The export tags are the mode passed to Export: 1 for the plain list, 3 for the checked list
    // and 2 for the diseases not confirmed in the laboratory.
    addPanel(layout, makeReportPanel(tsExport, QStringLiteral("pnlExportList"), btnExportExcel,
                                     QStringLiteral("btnExportExcel"), 1, QStringLiteral("Список в Excel файл")));
    addPanel(layout, makeReportPanel(tsExport, QStringLiteral("pnlExportListUnic"), btnExportListUnic,
                                     QStringLiteral("btnExportListUnic"), 3,
                                     QStringLiteral("Список в Excel файл с проверкой")));
    // The caption begins with the Latin capital C, as the register's users know it.
    addPanel(layout, makeReportPanel(tsExport, QStringLiteral("Panel6"), btnExportExcelPodZabol,
                                     QStringLiteral("btnExportExcelPodZabol"), 2,
                                     QStringLiteral("Cписок в Excel файл заболеваний не подтвержденных лабораторно")));
    layout->addStretch(1);
    for (QToolButton* button : {btnExportExcel, btnExportListUnic, btnExportExcelPodZabol})
        connect(button, &QToolButton::clicked, this,
                [this, button]() { GuardedCall([this, button]() { btnExportExcelClick(button); }); });
    return tsExport;
}

void TfrmMain::btnStatExcelClick(QObject* sender)
{
    // The tag is read once, at the click, so the kind is fixed before RunReport runs the action;
    // btnStatObrab gives 5. The false is passed to MakeStat unchanged.
    const int kind = Tag(sender);
    // The action reads the frame when it runs, not when the button was made.
    RunReport([this, kind]() {
        return ReportFunctions::MakeStat(false, kind, frStatOP->Basis(), frStatOP->FirstDay(),
                                         frStatOP->LastDay());
    });
}

void TfrmMain::btnExportExcelClick(QObject* sender)
{
    // mode is 1, 2 or 3 from createExportPage. As with the statistics reports, the period frame is
    // read only when the action runs.
    const int mode = Tag(sender);
    RunReport([this, mode]() {
        return ReportFunctions::Export(mode, frExportOP->Basis(), frExportOP->FirstDay(), frExportOP->LastDay());
    });
}

// The Close button does not call close(); it hands over to ClientOnClose.
void TfrmMain::btnCloseClick() { ClientOnClose(); }

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The base handler runs first. ClientActivate is called only when the window gains activation,
    // not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        GuardedCall([]() { ClientActivate(); });
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // ClientShow runs on every show event, after the base handler and without GuardedCall.
    ClientShow();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // closed() is emitted after the base handler, and only while the event is still accepted.
    if (event->isAccepted())
        emit closed();
}
