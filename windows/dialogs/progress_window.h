#pragma once
// The window that sits over the main window while a long work runs: the
// message window's look (a title strip with the work's name, a white body),
// the current step in words, a bar that moves by the steps (running to and fro
// while their number is not known), the time elapsed and "Отмена".
//
// "Отмена", Esc and the window system's close request all ask to cancel: the
// window then says it is stopping and waits, with the button disabled, until
// its owner closes it when the work has ended.

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QToolButton;

class TfrmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgress(const QString& title, QWidget* parent = nullptr);

    // Shows a step; `total` 0 makes the bar run without an end.
    void ShowStep(const QString& text, int done, int total);
    // The elapsed time as it reads ("Прошло 1:05"), counted from construction.
    QString ElapsedText() const;
    bool CancelRequested() const { return m_cancelRequested; }

    QLabel* lblInfo;
    QLabel* lblStep;
    QProgressBar* pbSteps;
    QLabel* lblElapsed;
    QToolButton* btnCancel;

signals:
    void cancelRequested();

public slots:
    void btnCancelClick();
    void reject() override; // the window system's close request and Esc: as "Отмена"

private:
    QElapsedTimer m_elapsed;
    QTimer m_clock;
    bool m_cancelRequested = false;
};
