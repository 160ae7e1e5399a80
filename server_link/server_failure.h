#pragma once
// Why an exchange with the server failed, and the errors the layers above raise
// with it. The server link itself never throws: its operations return their
// failure (nullptr, false, 0) and keep the reason, TSQLHttpClient::LastFailure().

#include <stdexcept>
#include <string>

struct ServerFailure {
    enum class Kind {
        None,         // the last exchange succeeded
        NoAnswer,     // no answer came: refused connection, timeout, a stalled answer
        ErrorAnswer,  // an answer with an error status
        BadAnswer,    // status 200, but the answer cannot be read (empty, cut off, no table)
        SessionEnded, // the server no longer knows the session (403 to a signed request)
        Untrusted,    // the connection failed its security checks (the server's certificate,
                      // plain HTTP where TLS was asked, a redirect to plain HTTP)
    };
    Kind kind = Kind::None;
    int status = 0;              // HTTP status of the answer; 0 when none came
    std::string message;         // the server's error text (its "errorText", or the body);
                                 // for NoAnswer, BadAnswer and Untrusted the cause in Russian
    std::string address;         // "host:port" of the server
    bool outcomeUnknown = false; // a write went out and no readable answer came back:
                                 // the server may have stored it or not

    bool Failed() const { return kind != Kind::None; }
    bool SessionEnded() const { return kind == Kind::SessionEnded; }
    // The reason in Russian, whole, as a line of a message shows it, e.g.
    //   "Сервер ответил: 400 Bad Request"
    //   "Сервер не отвечает (127.0.0.1:8078): за 60 с получено меньше 1 КБ"
    //   "Сеанс работы с сервером завершён: сервер его больше не знает (403 ...)"
    //   "Защищённое соединение с сервером 127.0.0.1:443 не установлено: срок действия
    //    сертификата сервера истёк"
    // followed, for an unknown outcome, by a line that says the change may or may
    // not have been stored.
    std::string Reason() const;
};

// A server call failed. what() is the request named by the caller, a full stop
// and a line break, then Reason() and a full stop.
class EServerError : public std::runtime_error {
public:
    EServerError(const std::string& asked, ServerFailure failure);
    const ServerFailure& Failure() const { return m_failure; }

private:
    ServerFailure m_failure;
};

// The server no longer knows the session: the user must log in again, then
// repeat the action. Nothing was changed or saved by the action that raised it.
class ESessionEnded : public EServerError {
public:
    using EServerError::EServerError;
};

// Throws ESessionEnded for a failure of that kind, EServerError otherwise.
// `asked` names the request in Russian ("Отчёт «…»: данные организации «…»").
[[noreturn]] void RaiseServerFailure(const std::string& asked, const ServerFailure& failure);
