#pragma once
// The message windows as they show, for what answers them without a person at the
// screen (the drive mode, the pages tour, the tests): each window that is shown is
// handed over once its fade-in has ended, in the order they were shown.

#include <QObject>
#include <QPointer>
#include <deque>

class TfrmMessage;

class MessageWindowWatch : public QObject {
public:
    // Watches every window of the application from now on.
    explicit MessageWindowWatch(QObject* parent = nullptr);
    ~MessageWindowWatch() override;

    // The first window shown that has finished fading in, taken off the queue;
    // nullptr while it still fades in or none was shown. A window that closed
    // before it was whole is dropped.
    TfrmMessage* takeShown();
    // A window was shown and has not been taken yet.
    bool pending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropGone();

    std::deque<QPointer<TfrmMessage>> m_shown;
};
