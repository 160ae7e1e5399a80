#pragma once
// The client's one dialog window: errors and warnings, the confirmation of a
// deletion, and the supervisors' login.
//
// A borderless modal window that fades in when shown and out before it closes,
// with the grey-out overlay over every screen while it is open. Callers use only
// ShowModalForm; the mode picks one of three pages.
//
// Results by mode (1 = mrOk, 2 = mrCancel; 1 only for a successful login or a
// confirmation):
//   msgtError, msgtPreview: "Закрыть", Esc, Enter -> 2
//   msgtLogin:  a successful login ("Войти" or Enter) -> 1; "Закрыть", Esc -> 2
//   msgtButton: "Удалить", Enter -> 1; "Закрыть", Esc -> 2
// The result is set only when the 300 ms fade-out completes; a second close
// request during the fade replaces the first.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "server_link/connection.h"
#include "windows/platform/seam.h"

class MessageText;
class QLabel;
class QStackedWidget;
class QToolButton;
class UpperCaseEdit;

enum TMsgType : std::uint8_t {
    msgtError = 0,
    msgtLogin = 1,
    msgtButton = 2,
    msgtPreview = 3,
};

inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TfrmMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMessage(QWidget* parent = nullptr);
    ~TfrmMessage() override;

    // Shows the window modally in mode `msgt` with the title `t` and, for
    // msgtError and msgtButton, the text `m`; returns the modal result (1 or 2),
    // which ModalResult() still holds afterwards.
    int ShowModalForm(TMsgType msgt, const QString& t, const QString& m);
    // A question on the confirmation page, its green button captioned `yes` instead
    // of "Удалить" (and without the bin): the button or Enter -> 1, "Закрыть" or
    // Esc -> 2.
    int ShowQuestion(const QString& t, const QString& m, const QString& yes);

    int ModalResult() const { return m_modalResult; }
    TMsgType MsgType() const { return fMsgType; }

    // What "Войти" calls with the two texts: the server link's TryLogin. Accepted
    // closes the window with 1, Refused shakes it, Failed shows the reason in a
    // message window ("Ошибка!") over it and keeps the login page for another try.
    using LoginAttempt = LoginResult(const std::string& name, const std::string& password);
    static Seam<LoginAttempt>& loginAttemptSeam();
    // A stand-in that only accepts or refuses; while it is replaced, "Войти" calls
    // it instead of the attempt above.
    using LoginFunction = bool(const std::string& name, const std::string& password);
    static Seam<LoginFunction>& loginSeam();

    // The window a message window centres on at its first showing (the main window
    // once it exists); none before login.
    static void setApplicationMainWindow(QWidget* window);

    // Event handlers, public so that callers and tests can drive them.
    void FormShow();
    bool FormKeyDown(int key); // true when the key started an action
    void lblInfoMouseDown();
    void btnCloseClick();
    void SuccessClose();
    void btnLoginClick();
    void edtLoginEnter();
    void edtPasswordEnter();

    // Components (object names as the members).
    QWidget* pnlToC;
    QLabel* lblInfo;
    QLabel* lblLocale;
    QWidget* pnlCloseHolder;
    QToolButton* btnClose;
    QStackedWidget* pcMessage;
    QWidget* tsError;
    MessageText* lblError; // the whole text: wrapped, scrolled when taller than the page
    QWidget* tsLogin;
    QWidget* pnlLogin;
    QLabel* lblLogin;
    UpperCaseEdit* edtLogin;
    QWidget* pnlPassword;
    QLabel* lblPassword;
    UpperCaseEdit* edtPassword;
    QWidget* pnlEnter;
    QToolButton* btnLogin;
    QWidget* tsButton;
    MessageText* lblMessage;
    QWidget* pnlSaveHolder;
    QToolButton* btnDelete;

public slots:
    void reject() override; // the window system's close request: as "Закрыть"

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void closeWith(int result);
    void place(int width, int height);
    void fitText(MessageText* text, int textMargins, int besideText);
    void showLoginFailure(const QString& reason);

    TMsgType fMsgType = msgtError;
    int m_modalResult = 0;
    bool m_shownBefore = false;
};

// The message window every caller after login uses (before login: the first one).
extern TfrmMessage* frmMessage;
