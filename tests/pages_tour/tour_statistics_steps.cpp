// The report pages: what the main window offers right after login.
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "tour.h"
#include "windows/main/main_window.h"
#include "windows/pages/export_page.h"
#include "windows/pages/statistics_page.h"
#include "windows/widgets/page_control.h"
#include "windows/widgets/period_frame.h"

// Waits first for the window to show, then for the title label to take its text; the title is
// written only on activation, so a shown but inactive window fails here rather than at the later
// page checks.
TOUR_STEP(10, "the statistics page opens")
{
    TfrmMain* window = tour.window();
    tour.waitFor([window]() { return window->isVisible(); }, "the main window is not shown");
    // The program's title is written when the window becomes the active one.
    tour.waitFor([window]() { return window->lblInfo()->text().startsWith(QStringLiteral("Тримелон v")); },
                 "the title bar shows no title: the window was never activated");
    StatisticsPage* page = window->statisticsPage();
    tour.require(window->pcMain()->activePage() == page, "the statistics page is not the active one");
    tour.require(page->isVisible(), "the statistics page is not visible");
    tour.require(page->frStatOP()->cbbOPSelector->count() == 3, "the basis list does not hold three entries");
    tour.require(page->reportButton(StatReportKind::OperativeInfo)->isVisible(), "no appendix 1 button");
    tour.shot("statistics");
}

TOUR_STEP(11, "the export page opens")
{
    TfrmMain* window = tour.window();
    // Whether the export tab is visible decides the step. When the logged-in account's page
    // control hides it, the step returns at once, with no screenshot, and still passes.
    const bool offered = window->pcMain()->tabVisible(window->exportPage());
    if (!offered)
        return; // the supervising account sees no export
    window->setActivePage(Page::Export);
    tour.waitFor([window]() { return window->exportPage()->isVisible(); }, "the export page is not visible");
    tour.shot("export");
    // Switching back makes the statistics page active again, the state in which step 10 checked
    // the window.
    window->setActivePage(Page::Statistics);
}
