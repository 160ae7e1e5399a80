#pragma once
// The pages tour: logs in to a development server, builds the main window as the
// client does after login, and walks it step by step. Each step prints
// "ok <step>" or "FAIL <step>: <reason>" ("skip <step>: <reason>" for a step that
// cannot run against this server, or that needs a step that did not pass); the
// program ends non-zero when any step failed. With a folder for screenshots,
// steps save what they show there.
//
// Steps register themselves from their own files (tour_*_steps.cpp), one file per
// area of the window:
//
//   TOUR_STEP(20, "the case list opens") { ... tour.require(cond, "why"); tour.shot("list"); }
//
// Steps run in the order of their number, then of their name.
//
// The tour cannot hang on the client's message windows. A step says which ones it
// waits for (expectMessage); any other one that shows up ends the step as
// "FAIL <step>: <window title>: <text>" (its lines joined by " / ") and is
// closed with "Закрыть", so the code of the step goes on to its next check, which
// then throws. Each step has a time limit: past it the step fails, open message
// windows are closed, and when the step still does not end (it waits inside a call
// that processes no events) the tour prints the failure and stops.

#include <QString>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;
class TfrmMain;
class TfrmMessage;

// A failed check inside a step; its text is the reason printed.
class TourFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A step that cannot run against this server (not a failure); its text says why.
class TourSkip : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Tour {
public:
    explicit Tour(QString shotsDir) : m_shotsDir(std::move(shotsDir)) { }

    TfrmMain* window() const;
    // Fails the step with the reason unless the condition holds; a message window
    // the step did not expect, or the step's time running out, fails it first.
    void require(bool condition, const QString& reason) const;
    // Processes events until the condition holds or 5 seconds pass; then require.
    void waitFor(const std::function<bool()>& condition, const QString& reason) const;
    // Saves a screenshot of the main window (or of another window) as <name>.png
    // when screenshots were asked for.
    void shot(const QString& name, QWidget* widget = nullptr) const;

    // The next message window of the step, once it has faded in, is handed to
    // `answer` (which closes it one way or another). Several wait in turn.
    void expectMessage(std::function<void(TfrmMessage*)> answer);
    // The text a message window shows: the title, then its text, lines joined by
    // " / " ("Ошибка!: Отметка не поставлена. / Сервер ответил: 500 ...").
    static QString messageText(const TfrmMessage* window);
    // Skips the step unless the named step passed.
    void needs(const char* step) const;

    // The login the tour was given, for steps that open a session of their own.
    void setLogin(QString user, QString password)
    {
        m_user = std::move(user);
        m_password = std::move(password);
    }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

private:
    friend int RunTourSteps(Tour& tour);
    friend class TourWatch;
    // The step's failure that did not come from its own checks (a message window it
    // did not expect, its time running out); empty while there is none.
    QString m_stepFailure;
    std::function<void(TfrmMessage*)> takeExpected();
    std::vector<std::function<void(TfrmMessage*)>> m_expected;
    std::set<std::string> m_passed;

    QString m_shotsDir;
    QString m_user;
    QString m_password;
};

using TourStepFunction = void (*)(Tour& tour);

// Adds a step; returns true so that a file-scope constant can hold the result.
bool RegisterTourStep(int order, const char* name, TourStepFunction function);

// Runs every registered step in order; returns the number of failed steps.
int RunTourSteps(Tour& tour);

#define TOUR_CONCAT_INNER(a, b) a##b
#define TOUR_CONCAT(a, b) TOUR_CONCAT_INNER(a, b)
#define TOUR_STEP(order, name)                                                                               \
    static void TOUR_CONCAT(tourStep, __LINE__)(Tour & tour);                                                \
    [[maybe_unused]] static const bool TOUR_CONCAT(tourStepRegistered, __LINE__) = RegisterTourStep(         \
        order, name, &TOUR_CONCAT(tourStep, __LINE__));                                                      \
    static void TOUR_CONCAT(tourStep, __LINE__)([[maybe_unused]] Tour & tour)
