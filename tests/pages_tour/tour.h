#pragma once
// The pages tour: logs in to a development server, builds the main window as the
// client does after login, and walks it step by step. Each step prints
// "ok <step>" or "FAIL <step>: <reason>" ("skip <step>: <reason>" for a step that
// cannot run against this server); the program ends non-zero when any step failed. With a folder for screenshots, steps save what they show there.
//
// Steps register themselves from their own files (tour_*_steps.cpp), one file per
// area of the window:
//
//   TOUR_STEP(20, "the case list opens") { ... tour.require(cond, "why"); tour.shot("list"); }
//
// Steps run in the order of their number, then of their name.

#include <QString>
#include <functional>
#include <stdexcept>

class QWidget;
class TfrmMain;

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
    // Fails the step with the reason unless the condition holds.
    void require(bool condition, const QString& reason) const;
    // Processes events until the condition holds or 5 seconds pass; then require.
    void waitFor(const std::function<bool()>& condition, const QString& reason) const;
    // Saves a screenshot of the main window (or of another window) as <name>.png
    // when screenshots were asked for.
    void shot(const QString& name, QWidget* widget = nullptr) const;

    // The login the tour was given, for steps that open a session of their own.
    void setLogin(QString user, QString password)
    {
        m_user = std::move(user);
        m_password = std::move(password);
    }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }

private:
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
