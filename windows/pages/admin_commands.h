#pragma once
// The administrative commands of the settings page (btnUpdateRZ, btnAddUser,
// btnWorkMarking) and the side menu (btnUpdate). Their buttons are created hidden
// and nothing in the client shows them.
//
// Each command that needs the administrator asks for the password on the message
// window's login page, with the login "Admin" filled in and both fields keeping
// the case as typed. A refused login shakes the window for another try; Esc or
// "Закрыть" runs nothing; a server that fails the login is reported with the
// reason. The command then runs in an administrator session of its own, closed
// after it, so the supervisor's session and rights stay as they were.

#include <functional>

class CaseForm;
class TSQLHttpClient;

// Asks for the administrator's password and runs `command` in the session on the
// worker, under the progress window (report_worker.h); then, unless it was
// cancelled, `afterwards` on the window's thread, to show what became of it. What
// the command raised is raised here again. False when nothing ran (the login was
// closed, or it failed).
bool RunAdminCommand(const std::function<void(TSQLHttpClient& admin)>& command,
                     const std::function<void(TSQLHttpClient& admin)>& afterwards = {});

// The region clean-up: the statements of RegionCleanupStatements, one after
// another, each sent whatever became of the one before; nothing is shown.
void btnUpdateRZClick();
// The administrator's login and nothing else (the session is closed again).
void btnAddUserClick();
void btnWorkMarkingClick();
// Nothing.
void btnUpdateClick();
// Stores the case form over the case under the list's cursor (SaveRecord(false)).
void btnClearClick(CaseForm& form);
