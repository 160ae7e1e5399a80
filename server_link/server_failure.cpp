/*
 * Turns a ServerFailure into the Russian text of a message and raises it as an exception. Reason()
 * builds one line per kind, EServerError puts the caller's request name before it, and
 * RaiseServerFailure picks the session-ended subclass so callers can catch that case on its own.
 */
#include "server_link/server_failure.h"

#include <utility>

namespace {

constexpr const char* UnknownOutcome = ".\nИзменение могло быть сохранено на сервере, а могло и нет";

} // namespace

std::string ServerFailure::Reason() const
{
    const std::string status = std::to_string(this->status);
    // Only the NoAnswer and BadAnswer branches append this line; the other kinds ignore
    // outcomeUnknown.
    const std::string unknown = outcomeUnknown ? UnknownOutcome : "";
    switch (kind) {
    case Kind::None: return {};
    case Kind::NoAnswer:
        return "Сервер не отвечает (" + address + ")" + (message.empty() ? "" : ": " + message) + unknown;
    case Kind::ErrorAnswer: return "Сервер ответил: " + status + (message.empty() ? "" : " " + message);
    case Kind::BadAnswer:
        return "Ответ сервера (" + address + ") не удалось прочитать" +
               (message.empty() ? "" : ": " + message) + unknown;
    case Kind::SessionEnded:
        return "Сеанс работы с сервером завершён: сервер его больше не знает (" + status +
               (message.empty() ? "" : " " + message) + ")";
    case Kind::Untrusted:
        return "Защищённое соединение с сервером " + address + " не установлено" +
               (message.empty() ? "" : ": " + message);
    }
    return {};
}

EServerError::EServerError(const std::string& asked, ServerFailure failure)
    : std::runtime_error(asked + ".\n" + failure.Reason() + "."), m_failure(std::move(failure))
{
}

void RaiseServerFailure(const std::string& asked, const ServerFailure& failure)
{
    // ESessionEnded derives from EServerError, so it is chosen here by kind; every other kind,
    // None included, raises the base class.
    if (failure.SessionEnded())
        throw ESessionEnded(asked, failure);
    throw EServerError(asked, failure);
}
