#pragma once
// Why the last call of a REST client failed, as a line the message window shows.

#include <QString>
#include <string>

class TSQLHttpClient;

// The reason of the client's last failed exchange, in Russian (no answer, the
// server's error status with its own words, a session the server no longer knows).
std::string ServerFailureReason(const TSQLHttpClient& client);

// Why the server link's client (Client) failed its last call, as a line ending in
// a full stop; "Соединение с сервером не установлено." without a client; empty
// after a success.
std::string LastFailureReason();

// True when the client's last call failed; an answer that found nothing is no
// failure, so an empty result then means that the server holds nothing.
bool LastCallFailed(const TSQLHttpClient& client);

// The message window's error page, "Ошибка!", with `text`; a plain error box while
// there is no message window.
void ShowErrorText(const QString& text);
// The same page under "Внимание", for what went right after all; a plain box
// while there is no message window.
void ShowNoticeText(const QString& text);

// The message window's error page, "Ошибка!", with what failed on its first line
// and the client's reason for it below. When the server link's client found its
// session ended, the session is renewed instead (RenewSessionIfEnded).
// A write whose outcome the client does not know (it went out, no readable answer
// came back) is told by `whenUnknown` instead of `what`, when one is given.
void ShowServerFailure(const QString& what, const TSQLHttpClient& client, const QString& whenUnknown = {});

// True when the client's last call was a write that may or may not have been stored.
bool WriteOutcomeUnknown(const TSQLHttpClient& client);
