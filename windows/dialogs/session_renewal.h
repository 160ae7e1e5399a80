#pragma once
// A session that the server no longer knows (the server was restarted, or the
// session expired), told to the user and opened again.
//
// The server link notices it (a 403 to a signed request), drops the session and
// stops its keep-alive; the reports raise ESessionEnded, the other calls leave
// Client->SessionEnded() set. The windows then call RenewSession: the message
// window says that the session has ended and shows its login page as at start,
// with the same names and no limit on attempts. After a new login the user
// repeats the action; nothing of the failed action was saved.

#include <QString>
#include <functional>

// The message under "Ошибка!": the failure as the server link words it (what was
// asked and why), then "Войдите снова и повторите действие.".
QString SessionEndedText(const QString& failure);

// Shows SessionEndedText(failure), then the login page. True once a supervisor is
// logged in again. False when the user closed the login page: the main window is
// then closed, which ends the program as closing the login page at start does.
// A login as the other supervisor prepares the main window for that account.
bool RenewSession(const QString& failure);

// What the main window does at the end of a renewal: close itself when the user
// closed the login page, prepare itself when the other supervisor logged in. The
// main window sets both when it is made; until then neither does anything.
void SetSessionRenewalActions(std::function<void()> closeWindow, std::function<void()> prepareForAccount);

// For the server calls that report failure by their result: when the client's
// last call found the session ended, RenewSession with its reason and true (the
// caller drops what it was doing); false otherwise.
bool RenewSessionIfEnded();
