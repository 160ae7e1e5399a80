#pragma once
// A page that could not read what it shows says so when it opens, and offers to
// read it again, instead of showing an empty list or a default as if the server
// held nothing else.

#include <QString>
#include <functional>

// While failure() is not empty, the message window asks under "Внимание":
//   <notRead>                 "Списки значений формы не получены."
//   <failure()>               "Сервер ответил: 500 Internal Server Error."
//   <question>                "Прочитать их ещё раз?"
// "Прочитать" (or Enter) runs reload() and looks at failure() again; "Закрыть"
// (or Esc) leaves it unread. A session the server no longer knows is renewed
// first (RenewSessionIfEnded), then the question is asked. True when nothing is
// left unread.
bool OfferReload(const QString& notRead, const QString& question, const std::function<QString()>& failure,
                 const std::function<void()>& reload);

// The texts of the pages' questions.
inline const QString FormListsNotRead = QStringLiteral("Списки значений формы не получены.");
inline const QString FormListsQuestion = QStringLiteral("Прочитать их ещё раз?");
inline const QString YearNotRead = QStringLiteral("Отчетный период не получен.");
inline const QString YearQuestion = QStringLiteral("Прочитать его ещё раз?");
