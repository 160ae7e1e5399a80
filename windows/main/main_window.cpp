/*
 * Builds the main window's whole widget tree in the constructor and wires the pages to the shared
 * ClientState, to the server queries and to each other. Each page goes into m_pageList and into
 * the page control in the same order, so a Page value indexes m_pageList; page(), setTabVisible
 * and setActivePage all depend on that. The constructor also sets frmMain, registers the session
 * renewal's close and prepare actions, and connects the menu and page switching. The destructor
 * clears frmMain only while it still names this window. Activation runs ClientActivate under
 * GuardedCall, showing runs ClientShow, and an accepted close emits closed.
 */
#include "windows/main/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "windows/dialogs/session_renewal.h"
#include "windows/main/client_app.h"
#include "windows/main/error_guard.h"
#include "windows/main/page_switching.h"
#include "windows/main/panel_header.h"
#include "windows/main/side_menu.h"
#include "windows/main/title_bar.h"
#include "windows/pages/about_page.h"
#include "windows/pages/case_form.h"
#include "windows/pages/case_form_pages.h"
#include "windows/pages/case_list_page.h"
#include "windows/pages/case_list_query.h"
#include "windows/pages/export_page.h"
#include "windows/pages/help_page.h"
#include "windows/pages/load_failure.h"
#include "windows/pages/patient_info_page.h"
#include "windows/pages/settings_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/pages/treatments_page.h"
#include "windows/pages/work_page.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/widget_style.h"

// Set by the constructor and cleared by the destructor. The procedures of client_app and the
// renewal actions reach the window through it.
TfrmMain* frmMain = nullptr;

namespace {

// Keeps the count label at the bottom right of the page frame, by the tabs.
class BottomRightAnchor : public QObject {
public:
    // Parented to the label, so the anchor is deleted with it. The event filter on the frame
    // re-places the label on each resize.
    BottomRightAnchor(QLabel* label, QWidget* frame) : QObject(label), m_label(label), m_frame(frame)
    {
        frame->installEventFilter(this);
        place();
    }
    void place()
    {
        m_label->adjustSize();
        // Example: a 980×600 frame and a 60×16 label give the position (910, 576), which is 10
        // pixels from the right edge and 8 from the bottom.
        m_label->move(m_frame->width() - m_label->width() - 10, m_frame->height() - m_label->height() - 8);
        // Raised so the label stays above the page control, which shares its parent.
        m_label->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        // The event is never consumed, so the frame still gets its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QWidget* m_frame;
};

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Set before any child is built, so frmMain already names this window while the constructor
    // runs.
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    SetPanelColor(this, QColor(240, 240, 240));
    SetAlphaBlendValue(this, 255);
    resize(1000, 700);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window takes the work area whatever its size: the pages' own minimum
    // sizes must not push it (and the page tabs at its bottom) off a small screen.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    m_title = new TitleBar(this);
    root->addWidget(m_title);
    // The close button goes through GuardedCall, so an exception thrown while closing shows the
    // error box instead of reaching the event loop.
    connect(m_title->btnClose(), &QToolButton::clicked, this,
            [this]() { GuardedCall([this]() { btnCloseClick(); }); });

    m_holder = WidgetStyle::MakePanel(this, QStringLiteral("pnlHolderBG"), QColor(192, 192, 192));
    auto* holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 5);
    m_pages = new PageControl(m_holder);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    WidgetStyle::SetFont(m_pages->tabBar(), QStringLiteral("Verdana"), 19);
    m_pages->tabBar()->setMinimumHeight(30);
    holderLayout->addWidget(m_pages, 1);
    m_countInfo = new QLabel(QStringLiteral("Кол-во"), m_holder);
    m_countInfo->setObjectName(QStringLiteral("lblCountInfo"));
    m_countInfo->hide(); // shows the case list's count, which this road never opens
    auto* frameLayout = new QHBoxLayout();
    frameLayout->setContentsMargins(5, 0, 5, 5);
    frameLayout->addWidget(m_holder);
    root->addLayout(frameLayout, 1);

    // A generic lambda that returns the page with its own type, so each member keeps its concrete
    // class while m_pageList holds them as ClientPage.
    auto add = [this](auto* page, const char* caption) {
        m_pageList.append(page);
        m_pages->addPage(page, QString::fromUtf8(caption));
        return page;
    };
    // These calls must follow the order of the Page enum, because page() indexes m_pageList by the
    // enum's value.
    m_caseList = add(new CaseListPage(m_state, m_server, m_pages), "Список");
    m_casePatient = add(new CasePatientPage(m_pages), "Сведения и даты");
    m_casePlace = add(new CasePlacePage(m_pages), "Территория и область укуса");
    m_settings = add(new SettingsPage(m_pages), "Настройки");
    m_about = add(new AboutPage(m_pages), "О программе");
    m_help = add(new HelpPage(m_pages), "Помощь");
    m_patientInfo = add(new PatientInfoPage(m_pages), "Информация");
    m_statistics = add(new StatisticsPage(m_pages), "Статистика");
    m_export = add(new ExportPage(m_pages), "Экспорт");
    m_work = add(new WorkPage(m_state, m_server, m_pages), "Работа");
    m_treatments = add(new TreatmentsPage(m_pages), "Обработки");
    // The case form is not a page: it is left out of m_pageList and the page control, so loadPages
    // never loads it.
    m_caseForm = new CaseForm(m_state, m_caseList, m_casePatient, m_casePlace, this);

    m_menu = new SideMenu(m_holder);
    // An x equal to the window's width is the closed position that connectPages tests for.
    m_menu->move(width(), 0); // closed: right of the visible area
    connectPages();
    // The close action goes through frmMain, which is null once this window is destroyed. The
    // prepare action runs ClientPrepare again for the new account.
    SetSessionRenewalActions(
        []() {
            if (frmMain != nullptr)
                frmMain->close();
        },
        []() { ClientPrepare(); });
    ConnectMenuButtons(this);
    ConnectPageSwitching(this);
}

TfrmMain::~TfrmMain()
{
    // Runs before QWidget's destructor deletes the child pages, so the case list still exists
    // here.
    m_caseList->setWindowGoing();
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::connectPages()
{
    // The reporting year is the settings page's choice, saved or not.
    QComboBox* year = m_settings->cbbCurrentYear();
    // Read once here, then kept in step by every text change, whether or not it is saved.
    m_state.CurrentYear = year->currentText();
    connect(year, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_state.CurrentYear = text; });
    connect(m_settings, &ClientPage::loadEnded, this,
            [this]() { m_state.CurrentYearFailure = m_settings->loadFailure(); });
    // The lists that filter by the year read it again first, when the user wants.
    connect(m_caseList, &CaseListPage::currentYearUnread, this, &TfrmMain::offerYearReload);
    connect(m_work, &WorkPage::currentYearUnread, this, &TfrmMain::offerYearReload);

    connect(m_caseList, &CaseListPage::caseCountChanged, this, &TfrmMain::showCaseCount);
    connect(m_caseList, &CaseListPage::listShown, this, [this]() {
        m_pages->update(); // painted with the next event, not inside the load
        // The list tab is shown, and then made active, only after the list has been shown.
        setTabVisible(Page::List, true);
        setActivePage(Page::List);
    });
    connect(m_caseList, &CaseListPage::openMenuCloseRequested, this, [this]() {
        // Only when the menu is away from its closed position, x == width().
        if (m_menu->x() != width())
            HideMenu();
    });
    connect(m_caseForm, &CaseForm::pageRequested, this,
            [this](QWidget* page) { m_pages->setActivePage(page); });
    connect(m_caseForm, &CaseForm::menuCloseRequested, this, []() { HideMenu(); });
}

void TfrmMain::showCaseCount(int count)
{
    m_countInfo->setText(QString::fromStdString(ListCountText(count)));
    // One anchor per label; it goes with the label's window.
    static QPointer<BottomRightAnchor> anchor;
    // A new anchor is made when the previous one was deleted or belongs to another label;
    // otherwise the existing one is placed again. Being static, it is shared by every main window.
    if (anchor.isNull() || anchor->parent() != m_countInfo)
        anchor = new BottomRightAnchor(m_countInfo, m_holder);
    anchor->place();
    m_countInfo->show();
}

void TfrmMain::loadPages()
{
    // Every page is loaded in Page order, and none stops the loop; a page keeps its own failure.
    for (ClientPage* page : m_pageList)
        page->load();
}

bool TfrmMain::offerYearReload()
{
    return OfferReload(
        YearNotRead, YearQuestion, [this]() { return m_settings->loadFailure(); },
        [this]() { m_settings->load(); });
}

QLabel* TfrmMain::lblInfo() const { return m_title->lblInfo(); }

// The enum's value is the index; an out-of-range value would fail in QList::at.
ClientPage* TfrmMain::page(Page page) const { return m_pageList.at(static_cast<int>(page)); }

void TfrmMain::setTabVisible(Page page, bool visible) { m_pages->setTabVisible(this->page(page), visible); }

void TfrmMain::setActivePage(Page page) { m_pages->setActivePage(this->page(page)); }

// Only starts the fade; the window closes when ClientOnClose's animation ends.
void TfrmMain::btnCloseClick() { ClientOnClose(); }

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Acts only on the change that makes this window active, not on the one that deactivates it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        GuardedCall([]() { ClientActivate(); });
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ClientShow();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The base handler runs first; closed is emitted only if the close is still accepted after it.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
