#include "windows/pages/report_worker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "server_link/cancel_token.h"
#include "windows/dialogs/progress_window.h"

namespace {

QPointer<TfrmProgress>& runningProgress()
{
    static QPointer<TfrmProgress> window;
    return window;
}

// The one thread every work runs on. It stays between works, so that what a
// thread keeps warm for itself (the buffers of the answers' parser) serves the
// next report too.
class WorkerThread {
public:
    static WorkerThread& Instance()
    {
        static WorkerThread thread;
        return thread;
    }
    ~WorkerThread()
    {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void Post(std::function<void()> job)
    {
        {
            std::lock_guard guard(m_mutex);
            m_jobs.push_back(std::move(job));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Serve(); });
        }
        m_wake.notify_all();
    }

private:
    WorkerThread() = default;
    void Serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

// One work on the worker thread: its token, and the signals that carry its
// steps and its outcome to the window's thread.
class ReportWorker : public QObject {
    Q_OBJECT
public:
    ReportWorker(TReportAction work, ReportContext context)
        : m_work(std::move(work)), m_context(std::move(context))
    {
    }
    ~ReportWorker() override { Join(); }

    void Start()
    {
        m_context.cancel = &m_token;
        m_context.onStep = [this](const ReportStep& step) {
            emit stepped(QString::fromStdString(step.text), step.done, step.total);
        };
        m_started = true;
        WorkerThread::Instance().Post([this] { Run(); });
    }
    void Cancel() { m_token.Cancel(); }
    bool Cancelled() const { return m_token.Cancelled(); }
    // Waits until the work has ended on the worker thread.
    void Join()
    {
        if (!m_started)
            return;
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_done; });
    }

signals:
    void stepped(const QString& text, int done, int total);
    void finished(const WorkOutcome& outcome);

private:
    void Run()
    {
        WorkOutcome outcome;
        {
            const CancelScope scope(m_token);
            try {
                outcome.path = m_work(m_context);
            } catch (...) {
                outcome.error = std::current_exception();
            }
        }
        // A work cancelled ends silently, whatever became of it.
        if (m_token.Cancelled()) {
            outcome = WorkOutcome{};
            outcome.cancelled = true;
        }
        emit finished(outcome);
        std::lock_guard guard(m_mutex);
        m_done = true;
        m_ended.notify_all();
    }

    TReportAction m_work;
    ReportContext m_context;
    CancelToken m_token;
    bool m_started = false;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
};

// Closing a window of the program (not the progress window) while the work
// runs cancels it.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(ReportWorker& worker) : m_worker(worker) { qApp->installEventFilter(this); }
    ~CloseWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType() ||
            qobject_cast<TfrmProgress*>(watched))
            return false;
        // a window of the program, not a tool tip or a pop-up that closes by itself
        const Qt::WindowType type = static_cast<QWidget*>(watched)->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            m_worker.Cancel();
        return false;
    }

private:
    ReportWorker& m_worker;
};

} // namespace

TfrmProgress* RunningWorkProgress() { return runningProgress().data(); }

WorkOutcome RunWork(const QString& title, const TReportAction& work, ReportContext context)
{
    static const int outcomeType = qRegisterMetaType<WorkOutcome>("WorkOutcome");
    (void)outcomeType;

    QWidget* owner = QApplication::activeWindow();
    ReportWorker worker(work, std::move(context));
    CloseWatch closeWatch(worker);

    QEventLoop loop;
    WorkOutcome outcome;
    bool ended = false;
    // The progress window is made only when the work outlasts the delay; the
    // last step told waits for it.
    std::unique_ptr<TfrmProgress> progress;
    ReportStep lastStep{"Подготовка", 0, 0};
    QObject::connect(&worker, &ReportWorker::stepped, &loop, [&](const QString& text, int done, int total) {
        lastStep = ReportStep{text.toStdString(), done, total};
        if (progress)
            progress->ShowStep(text, done, total);
    });
    QObject::connect(&worker, &ReportWorker::finished, &loop, [&](const WorkOutcome& result) {
        outcome = result;
        ended = true;
        loop.quit();
    });

    worker.Start();
    // A short work shows no window: until the delay passes, the busy cursor, and
    // user input waits.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(ProgressDelay);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (!ended && !worker.Cancelled()) {
        progress = std::make_unique<TfrmProgress>(title, owner);
        progress->ShowStep(QString::fromStdString(lastStep.text), lastStep.done, lastStep.total);
        QObject::connect(progress.get(), &TfrmProgress::cancelRequested, &loop,
                         [&worker] { worker.Cancel(); });
        runningProgress() = progress.get();
        progress->show();
        loop.exec();
        runningProgress() = nullptr;
    }
    if (!ended) {
        // The loop ended without the work (the program is quitting): stop it.
        worker.Cancel();
        outcome = WorkOutcome{};
        outcome.cancelled = true;
    }
    worker.Join();
    return outcome;
}

#include "report_worker.moc"
