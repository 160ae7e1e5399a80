/*
 * Runs the registered steps in order and decides for each one whether it passed, failed or was
 * skipped. Two clocks guard every step. A 20 ms TourWatch timer on the window's thread hands each
 * message window that appears to the next expected answer, or fails the step and closes the
 * window, and once 60 s have passed it fails the step and closes open message windows and dialogs.
 * A StepWatchdog thread ends the whole program after 90 s. The watch records failures in the
 * Tour's m_stepFailure; require and waitFor read it, and RunTourSteps lets it override the step's
 * own outcome.
 */
#include "tour.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows/dialogs/message_window.h"
#include "windows/dialogs/message_window_watch.h"
#include "windows/main/main_window.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/message_text.h"

namespace {

struct Step {
    int order;
    std::string name;
    TourStepFunction function;
};

// A function-local static is built on first use, so steps that register from other files' static
// initializers find it ready whatever the order in which files are initialized.
std::vector<Step>& steps()
{
    static std::vector<Step> all;
    return all;
}

// How long a step may take; past it the step fails and its message windows are
// closed. A step that still has not ended HardStopGrace later is stuck where no
// event is processed: the tour stops.
constexpr int StepLimitSeconds = 60;
// Together with the step limit this gives the watchdog's 60 + 30 = 90 s.
constexpr int HardStopGraceSeconds = 30;

// Ends the program when a step outlives its limit by the grace, from a thread of
// its own, since the stuck step holds the window's thread.
class StepWatchdog {
public:
    // m_thread is declared last, so the mutex, the condition and the flags are constructed before
    // run starts using them.
    StepWatchdog() : m_thread([this] { run(); }) { }
    ~StepWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void arm(const std::string& step)
    {
        std::lock_guard lock(m_mutex);
        m_step = step;
        m_deadline = std::chrono::steady_clock::now() +
                     std::chrono::seconds(StepLimitSeconds + HardStopGraceSeconds);
        m_armed = true;
        m_changed.notify_all();
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        m_changed.notify_all();
    }

private:
    // Unarmed, it sleeps until notified. Armed, it waits until the deadline and acts only if, on
    // waking, it is still armed, not stopping and past the deadline, since disarm, a new arm or a
    // spurious wakeup also end the wait. stdout is flushed by hand because _Exit skips destructors
    // and stdio flushing; the stuck window thread cannot be unwound.
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_changed.wait(lock);
                continue;
            }
            if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && !m_stop &&
                std::chrono::steady_clock::now() >= m_deadline) {
                std::printf("FAIL %s: did not end within %d s; the tour stops\n", m_step.c_str(),
                            StepLimitSeconds + HardStopGraceSeconds);
                std::fflush(stdout);
                std::_Exit(1);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_step;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

// Watches the message windows and the step's time on the window's thread, also
// while a step waits inside a modal window's own event loop.
class TourWatch : public QObject {
public:
    // The timer also fires while a step runs a modal window's nested event loop, because that loop
    // processes timers too.
    explicit TourWatch(Tour& tour) : m_tour(tour)
    {
        connect(&m_timer, &QTimer::timeout, this, &TourWatch::poll);
        m_timer.start(20);
    }

    // Gives each step its own 60 s and lets the timeout fire again.
    void startStep()
    {
        m_clock.start();
        m_timedOut = false;
    }

private:
    // Keeps only the first reason, so a window closed after a timeout does not replace the timeout
    // message.
    void fail(const QString& why)
    {
        if (m_tour.m_stepFailure.isEmpty())
            m_tour.m_stepFailure = why;
    }

    // Expected answers are used in the order they were queued; a window with none left fails the
    // step with its text and is closed so the step's code can continue.
    void poll()
    {
        while (TfrmMessage* window = m_messages.takeShown()) {
            std::function<void(TfrmMessage*)> answer = m_tour.takeExpected();
            if (!answer) {
                fail(Tour::messageText(window));
                window->btnCloseClick();
                continue;
            }
            // From a timer of its own: a modal window the answer opens must not run
            // its loop inside this one.
            QTimer::singleShot(0, window, [this, window, answer]() {
                try {
                    answer(window);
                } catch (const std::exception& error) {
                    fail(QString::fromUtf8(error.what()));
                    if (window->isVisible() && !IsAnimating(window))
                        window->btnCloseClick();
                }
            });
        }
        // m_timedOut makes this run once per step.
        if (!m_timedOut && m_clock.isValid() && m_clock.elapsed() > StepLimitSeconds * 1000) {
            m_timedOut = true;
            fail(QStringLiteral("did not end within %1 s").arg(StepLimitSeconds));
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* message = qobject_cast<TfrmMessage*>(widget); message && message->isVisible())
                    message->btnCloseClick();
                else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                    dialog->reject();
            }
        }
    }

    Tour& m_tour;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_timedOut = false;
    MessageWindowWatch m_messages;
};

TfrmMain* Tour::window() const { return frmMain; }

// A failure recorded by the watch is thrown before the step's own condition, so it becomes the
// reason that gets reported.
void Tour::require(bool condition, const QString& reason) const
{
    if (!m_stepFailure.isEmpty())
        throw TourFailure(m_stepFailure.toStdString());
    if (!condition)
        throw TourFailure(reason.toStdString());
}

// Polls for up to 5 s, processing events for at most 50 ms and then sleeping 10 ms each round, and
// stops early once the watch records a failure. The final require evaluates the condition once
// more.
void Tour::waitFor(const std::function<bool()>& condition, const QString& reason) const
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired() && m_stepFailure.isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    require(condition(), reason);
}

// A child window is drawn at its offset from the grabbed widget: at (110,220) over a widget at
// (100,200), it goes to (10,20). The painter is ended before the picture is saved.
void Tour::shot(const QString& name, QWidget* widget) const
{
    if (widget == nullptr)
        widget = frmMain;
    if (m_shotsDir.isEmpty() || widget == nullptr)
        return;
    QCoreApplication::processEvents();
    const QString path = QDir(m_shotsDir).filePath(name + ".png");
    QPixmap picture = widget->grab();
    // The window's own small windows that stand over it (the sort drop-down).
    QPainter painter(&picture);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != widget && window->isVisible() && window->parentWidget() == widget &&
            window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            painter.drawPixmap(window->pos() - widget->pos(), window->grab());
    }
    painter.end();
    require(picture.save(path), "cannot save the screenshot " + path);
}

void Tour::expectMessage(std::function<void(TfrmMessage*)> answer)
{
    m_expected.push_back(std::move(answer));
}

// Answers are taken first in, first out; an empty function means none is waiting.
std::function<void(TfrmMessage*)> Tour::takeExpected()
{
    if (m_expected.empty())
        return {};
    std::function<void(TfrmMessage*)> answer = std::move(m_expected.front());
    m_expected.erase(m_expected.begin());
    return answer;
}

// A preview window leaves the text empty, so the result is only the title and ": ". Empty lines
// are dropped: "a\n\nb" becomes "a / b".
QString Tour::messageText(const TfrmMessage* window)
{
    QString text;
    switch (window->MsgType()) {
    case msgtError: text = window->lblError->text(); break;
    case msgtButton: text = window->lblMessage->text(); break;
    case msgtLogin: text = QStringLiteral("(the login page)"); break;
    case msgtPreview: break;
    }
    return window->lblInfo->text() + ": " + text.split('\n', Qt::SkipEmptyParts).join(" / ");
}

// Only passed steps are recorded, so a step that depends on a skipped or failed step is skipped
// too.
void Tour::needs(const char* step) const
{
    if (m_passed.count(step) == 0)
        throw TourSkip(std::string("needs the step \"") + step + "\", which did not pass");
}

bool RegisterTourStep(int order, const char* name, TourStepFunction function)
{
    steps().push_back({order, name, function});
    return true;
}

// Sorts a copy by number, then name: (20,"b"), (10,"z"), (20,"a") run as (10,"z"), (20,"a"),
// (20,"b"). The sort is stable, so steps with the same number and name keep their registration
// order.
int RunTourSteps(Tour& tour)
{
    std::vector<Step> ordered = steps();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Step& a, const Step& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    TourWatch watch(tour);
    StepWatchdog watchdog;
    int failed = 0;
    for (const Step& step : ordered) {
        // Leftover failures and unused expected answers from the previous step are dropped.
        tour.m_stepFailure.clear();
        tour.m_expected.clear();
        watch.startStep();
        watchdog.arm(step.name);
        QString failure;
        bool skipped = false;
        try {
            step.function(tour);
        } catch (const TourSkip& reason) {
            skipped = true;
            failure = QString::fromUtf8(reason.what());
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // Disarmed at once, so the reporting below never counts against the 90 s.
        watchdog.disarm();
        // A message window the step did not expect is why it failed, whatever its
        // checks said after it.
        if (!tour.m_stepFailure.isEmpty()) {
            skipped = false;
            failure = tour.m_stepFailure;
        }
        if (skipped) {
            std::printf("skip %s: %s\n", step.name.c_str(), qPrintable(failure));
        } else if (!failure.isEmpty()) {
            ++failed;
            std::printf("FAIL %s: %s\n", step.name.c_str(), qPrintable(failure));
        } else {
            tour.m_passed.insert(step.name);
            std::printf("ok %s\n", step.name.c_str());
        }
        // Flushed after each step so its line is out before a later watchdog _Exit.
        std::fflush(stdout);
    }
    return failed;
}
