#pragma once
// The main window: a borderless window with its own title bar over one page
// control (pcMain) that holds every page of the client, and the side menu.
//
// Building the window does no I/O: each page lays out its controls, and its
// load step (loadPages) reads from the server after login. After login the
// window offers the statistics page and, unless the current organisation is -1,
// the export page; the data-entry pages and the side menu stay hidden.
//
// The window builds the pages, hands them the client state and the server
// queries they work with, and connects what they ask for (another page, the count
// of cases, the side menu) to itself. The procedures of windows/main/client_app.h
// and the page switching work on the one window through the global frmMain.

#include <QWidget>

#include "windows/pages/client_state.h"
#include "windows/pages/server_queries.h"

class AboutPage;
class CaseForm;
class CaseListPage;
class CasePatientPage;
class CasePlacePage;
class ClientPage;
class ExportPage;
class HelpPage;
class PageControl;
class PatientInfoPage;
class QLabel;
class SettingsPage;
class SideMenu;
class StatisticsPage;
class TitleBar;
class TreatmentsPage;
class WorkPage;

// The main window's pages, in their order in the page control.
enum class Page {
    List,       // tsList
    DataPat,    // tsDataPat
    DataInfo,   // tsDataInfo
    Setting,    // tsSetting
    About,      // tsAbout
    Help,       // tsHelp
    Info,       // tsInfo
    Statistics, // tsStatistics
    Export,     // tsExport
    Work,       // tsWork
    Obrab,      // tsObrab
};

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // After login: every page's load step, in page order. What a step cannot read
    // is told by the page that needs it, when it opens, not here.
    void loadPages();
    // The stored reporting year could not be read: the message window says so and
    // offers to read it again (OfferReload). True when it is read.
    bool offerYearReload();

    // The shell.
    TitleBar* pnlTitle() const { return m_title; }
    QLabel* lblInfo() const;
    PageControl* pcMain() const { return m_pages; }
    QWidget* pnlHolderBG() const { return m_holder; }
    QLabel* lblCountInfo() const { return m_countInfo; }
    SideMenu* pnlMenu() const { return m_menu; }

    // The account state the pages share.
    ClientState& state() { return m_state; }

    // Pages.
    ClientPage* page(Page page) const;
    void setTabVisible(Page page, bool visible);
    void setActivePage(Page page);
    CaseListPage* caseListPage() const { return m_caseList; }
    CasePatientPage* casePatientPage() const { return m_casePatient; }
    CasePlacePage* casePlacePage() const { return m_casePlace; }
    SettingsPage* settingsPage() const { return m_settings; }
    AboutPage* aboutPage() const { return m_about; }
    HelpPage* helpPage() const { return m_help; }
    PatientInfoPage* patientInfoPage() const { return m_patientInfo; }
    StatisticsPage* statisticsPage() const { return m_statistics; }
    ExportPage* exportPage() const { return m_export; }
    WorkPage* workPage() const { return m_work; }
    TreatmentsPage* treatmentsPage() const { return m_treatments; }
    // The case form over the two form pages.
    CaseForm* caseForm() const { return m_caseForm; }

    void btnCloseClick();

signals:
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectPages();
    // The case list's count at the bottom right of the page frame.
    void showCaseCount(int count);

    ClientState m_state;
    ClientQueries m_server;
    TitleBar* m_title;
    QWidget* m_holder;
    PageControl* m_pages;
    QLabel* m_countInfo;
    SideMenu* m_menu;
    CaseListPage* m_caseList;
    CasePatientPage* m_casePatient;
    CasePlacePage* m_casePlace;
    SettingsPage* m_settings;
    AboutPage* m_about;
    HelpPage* m_help;
    PatientInfoPage* m_patientInfo;
    StatisticsPage* m_statistics;
    ExportPage* m_export;
    WorkPage* m_work;
    TreatmentsPage* m_treatments;
    CaseForm* m_caseForm;
    QList<ClientPage*> m_pageList; // in Page order
};

// The one main window, from its creation after login to the end of the program.
extern TfrmMain* frmMain;
