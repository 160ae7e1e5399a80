#pragma once
// The main window's controller: its creation, its preparation after login, its
// fit to the screen and its title, and closing it. Each procedure works on the
// global frmMain; the window itself is built beforehand, without a server.

#include <QList>
#include <QString>
#include <cstdint>
#include <string>

#include "windows/main/page_switching.h"

class QColor;
class QToolButton;
class QWidget;

// Creation, after login and once frmMain is built: records Russian as the
// interface language, switches the keyboard to Russian, hides every tab, tags the
// page buttons, runs every page's load step (the settings page selects the option
// "CurrentYear", the case form fills its nine value lists from the server),
// builds the case form's control groups, colours the required ones, sets the
// list order.
// A read that fails is noted by its page, not told here: the page that needs it
// says so when it opens (the supervisors' pages need none of them).
void ClientCreate();
// After login: fits the window, fills both basis lists, hides the side menu, shows
// the statistics tab with its period reset and, unless CurrentMO is -1, the export
// tab (otherwise the work-report panel is hidden); the statistics page is active.
void ClientPrepare();
// Every activation: fit, title, sort button.
void ClientActivate();
// The window's bounds := the work area of the monitor that holds it.
void FitToWorkArea();
// Title + " v" + version; writes the five captions only when the application's
// title differs. A title label wider than 580 pixels gets the text as its hint.
void SetProgramTitle(const QString& title, float version);
// Sort button: no caption and width 54 when the menu button's left edge is less
// than 190 pixels right of the sort button's; else "Сортировка" and 186.
void AdjustSortButton(QToolButton* menuButton, QToolButton* sortButton);
// The window's show handler: the focus to the list grid on the list page.
void ClientShow();
// Fades the window out (300 ms) and then closes it.
void ClientOnClose();
// Background colour of the framed inputs among controls[0..lastIndex].
void SetControlsColor(const QList<QWidget*>& controls, int lastIndex, const QColor& color);
