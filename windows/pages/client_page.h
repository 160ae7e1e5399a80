#pragma once
// The common ground of the main window's pages.
//
// A page is built in two steps, so that it can be made without a server: the
// constructor lays out its controls and does no I/O; load() fills them from the
// server after login (options, value lists). A page with nothing to load keeps
// the empty default.
//
// A load that cannot read something is not taken for an empty answer: the page
// keeps what it showed before and notes why (loadFailure), and says so when it
// opens, with the offer to read it again (see load_failure.h).

#include <QWidget>

class ClientPage : public QWidget {
    Q_OBJECT
public:
    // A white page under the object name the page control and tests know it by.
    ClientPage(const QString& objectName, QWidget* parent);

    // After login: reads what the page shows from the server.
    virtual void load() { }
    // Why the last load() could not read everything the page shows, as a line of
    // the message window ("Сервер ответил: 500 Internal Server Error."); empty
    // when it read everything.
    const QString& loadFailure() const { return m_loadFailure; }

    // Whether the page is the one its page control shows; a page outside a page
    // control is its own.
    bool isActivePage() const;

signals:
    // load() has ended, whether it read everything or not (loadFailure).
    void loadEnded();

protected:
    // The end of load(): the failure (empty when everything was read), then loadEnded.
    void endLoad(QString failure);

private:
    QString m_loadFailure;
};

// A child widget of the type under an object name.
template <class T> T* MakeNamed(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}
