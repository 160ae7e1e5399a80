#include "windows/pages/report_worker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <thread>

#include "server_link/cancel_token.h"
#include "windows/dialogs/progress_window.h"

namespace {

QPointer<TfrmProgress>& runningProgress()
{
    static QPointer<TfrmProgress> window;
    return window;
}

// The worker's side: the thread, its token, and the signals that carry its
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
        m_thread = std::thread([this] { Run(); });
    }
    void Cancel() { m_token.Cancel(); }
    bool Cancelled() const { return m_token.Cancelled(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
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
    }

    TReportAction m_work;
    ReportContext m_context;
    CancelToken m_token;
    std::thread m_thread;
};

// Closing a window of the program while the work runs cancels it.
class CloseWatch : public QObject {
public:
    CloseWatch(ReportWorker& worker, const QWidget* progress) : m_worker(worker), m_progress(progress)
    {
        qApp->installEventFilter(this);
    }
    ~CloseWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched == m_progress || !watched->isWidgetType())
            return false;
        // a window of the program, not a tool tip or a pop-up that closes by itself
        const Qt::WindowType type = static_cast<QWidget*>(watched)->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            m_worker.Cancel();
        return false;
    }

private:
    ReportWorker& m_worker;
    const QWidget* m_progress;
};

} // namespace

TfrmProgress* RunningWorkProgress() { return runningProgress().data(); }

WorkOutcome RunWork(const QString& title, const TReportAction& work, ReportContext context)
{
    static const int outcomeType = qRegisterMetaType<WorkOutcome>("WorkOutcome");
    (void)outcomeType;

    QWidget* owner = QApplication::activeWindow();
    ReportWorker worker(work, std::move(context));
    TfrmProgress progress(title, owner);
    CloseWatch closeWatch(worker, &progress);

    QEventLoop loop;
    WorkOutcome outcome;
    bool ended = false;
    QObject::connect(&worker, &ReportWorker::stepped, &progress, &TfrmProgress::ShowStep);
    QObject::connect(&worker, &ReportWorker::finished, &loop, [&](const WorkOutcome& result) {
        outcome = result;
        ended = true;
        loop.quit();
    });
    QObject::connect(&progress, &TfrmProgress::cancelRequested, &worker, &ReportWorker::Cancel);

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
    if (!ended && !worker.Cancelled() && !QCoreApplication::closingDown()) {
        runningProgress() = &progress;
        progress.show();
        loop.exec();
        runningProgress() = nullptr;
    }
    if (!ended) {
        // The loop ended without the work (the program is quitting): stop it.
        worker.Cancel();
        worker.Join();
        outcome = WorkOutcome{};
        outcome.cancelled = true;
    }
    worker.Join();
    progress.hide();
    return outcome;
}

#include "report_worker.moc"
