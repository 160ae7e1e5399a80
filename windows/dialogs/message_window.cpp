/*
 * Builds the borderless modal message dialog and runs its three stacked pages: error text, login
 * form, and a confirmation with one button. ShowModalForm picks the page from the mode and sets
 * the window to a design size scaled by the screen DPI. It lets fitText make the window taller for
 * long text, positions it with place and blocks in exec; showEvent then fades the window in over
 * the grey-out overlay. Each close path ends in closeWith, which fades out and only then removes
 * the overlay, stores the result and ends exec. Keys reach FormKeyDown directly or, from the two
 * edits, through the event filter.
 */
#include "windows/dialogs/message_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "server_link/connection.h"
#include "server_link/globals.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/screens.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/gray_out.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/upper_case_edit.h"
#include "windows/widgets/widget_style.h"

// Cleared by the destructor only when it points to the window being destroyed.
TfrmMessage* frmMessage = nullptr;

namespace {

// A function-local static, built on first use; the QPointer turns null by itself when the main
// window is destroyed, and place then falls back to the screen.
QPointer<QWidget>& applicationMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Width and height in design pixels, before Screens::ScaleByDpi.
struct DesignSize {
    int width;
    int height;
};
// ShowModalForm resizes to one of these on every showing; afterwards fitText can only make the
// error and confirmation windows taller.
constexpr DesignSize ErrorSize{550, 210};
constexpr DesignSize LoginSize{500, 360};
constexpr DesignSize ButtonSize{500, 280};

// The parts of the window around the texts, at design size.
constexpr int TitleBarHeight = 65;
constexpr int PageFrameMargin = 5;    // left, right and bottom of the pages
constexpr int ErrorTextMargin = 20;   // around the error text
constexpr int ButtonPageMargin = 30;  // around the confirmation page
constexpr int ButtonPageSpacing = 20; // between its text and its button
// The fixed height of pnlSaveHolder, which fitText also subtracts from the confirmation page's
// text room, so the two uses have to stay equal.
constexpr int SaveHolderHeight = 62;

const QColor White(255, 255, 255);

// One row of the login page: a caption on the left, the edit filling the rest.
QWidget* makeInputRow(QWidget* parent, const QString& panelName, QLabel*& label, const QString& labelName,
                      const QString& caption, UpperCaseEdit*& edit, const QString& editName)
{
    // A row of fixed height: the label is 100 px wide and the edit takes all remaining width
    // through its stretch factor of 1.
    QWidget* row = WidgetStyle::MakePanel(parent, panelName, White);
    row->setFixedHeight(53);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    label = new QLabel(caption, row);
    label->setObjectName(labelName);
    label->setFixedWidth(100);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), 27);
    edit = new UpperCaseEdit(row);
    edit->setObjectName(editName);
    edit->setAlignment(Qt::AlignCenter);
    WidgetStyle::SetFont(edit, QStringLiteral("Tahoma"), 37);
    // Both edits get the masking character by code point, but it only shows on the edit in
    // Password echo mode.
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgb(255,255,244); border: 2px solid rgb(240,240,240);"
                       " lineedit-password-character: 42; }"
                       "QLineEdit:hover { border: 2px solid rgb(192,192,192); }"));
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    return row;
}

// A coloured holder with one flat button filling it, 5 px inside.
QWidget* makeButtonHolder(QWidget* parent, const QString& holderName, const QColor& color,
                          QToolButton*& button, const QString& buttonName, const QString& caption,
                          const QString& icon, int fontPixels)
{
    // The 5 px margins leave a strip of the holder's colour showing around the flat button.
    QWidget* holder = WidgetStyle::MakePanel(parent, holderName, color);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(5, 5, 5, 5);
    button = WidgetStyle::MakeFlatButton(holder, buttonName, caption, icon, fontPixels);
    layout->addWidget(button);
    return holder;
}

} // namespace

// Built on first call around TryLogin; btnLoginClick uses it whenever loginSeam is not replaced.
Seam<TfrmMessage::LoginAttempt>& TfrmMessage::loginAttemptSeam()
{
    static Seam<LoginAttempt> attempt(TryLogin);
    return attempt;
}

// Built on first call around Login, but btnLoginClick only calls it after it has been replaced.
Seam<TfrmMessage::LoginFunction>& TfrmMessage::loginSeam()
{
    static Seam<LoginFunction> login(Login);
    return login;
}

// Stored in a QPointer, so a destroyed window reads back as null.
void TfrmMessage::setApplicationMainWindow(QWidget* window) { applicationMainWindow() = window; }

// Without a system frame, pnlToC serves as the title bar, and presses on lblInfo drag the window.
TfrmMessage::TfrmMessage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMessage"));
    setModal(true);
    SetPanelColor(this, QColor(240, 240, 240));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title bar.
    pnlToC = WidgetStyle::MakePanel(this, QStringLiteral("pnlToC"), QColor(240, 240, 240));
    pnlToC->setFixedHeight(TitleBarHeight);
    auto* title = new QHBoxLayout(pnlToC);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(0);
    lblInfo = new QLabel(QStringLiteral("Ошибка"), pnlToC);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setContentsMargins(10, 0, 0, 3);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblInfo->setMinimumWidth(10);
    WidgetStyle::SetFont(lblInfo, QStringLiteral("Myriad Pro"), 37);
    // The filter sends mouse presses on the title text to lblInfoMouseDown.
    lblInfo->installEventFilter(this);
    // Shows the keyboard layout chosen by edtLoginEnter or edtPasswordEnter; ShowModalForm makes
    // it visible only in login mode.
    lblLocale = new QLabel(QStringLiteral("РУ"), pnlToC);
    lblLocale->setObjectName(QStringLiteral("lblLocale"));
    lblLocale->setFixedSize(65, 65);
    lblLocale->setAlignment(Qt::AlignCenter);
    lblLocale->setToolTip(QStringLiteral("Текущая раскладка"));
    lblLocale->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(128,128,128); color: rgb(255,255,225); }"));
    WidgetStyle::SetFont(lblLocale, QStringLiteral("Tahoma"), 37);
    pnlCloseHolder = makeButtonHolder(pnlToC, QStringLiteral("pnlCloseHolder"), QColor(255, 21, 21), btnClose,
                                      QStringLiteral("btnClose"), QStringLiteral("Закрыть"),
                                      QStringLiteral(":/images/close.png"), 27);
    pnlCloseHolder->setFixedWidth(170);
    // The stretch of 1 lets the title text take whatever width the locale label and the close
    // holder leave.
    title->addWidget(lblInfo, 1);
    title->addWidget(lblLocale);
    title->addWidget(pnlCloseHolder);
    root->addWidget(pnlToC);

    // Pages without tabs.
    auto* pageFrame = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageFrame);
    pageLayout->setContentsMargins(PageFrameMargin, 0, PageFrameMargin, PageFrameMargin);
    pcMessage = new QStackedWidget(pageFrame);
    pcMessage->setObjectName(QStringLiteral("pcMessage"));
    // Keeps focus on the dialog or the edits, so keyPressEvent and the filter receive Enter and
    // Esc.
    pcMessage->setFocusPolicy(Qt::NoFocus);
    pageLayout->addWidget(pcMessage);
    root->addWidget(pageFrame, 1);

    tsError = WidgetStyle::MakePanel(pcMessage, QStringLiteral("tsError"), White);
    auto* errorLayout = new QVBoxLayout(tsError);
    errorLayout->setContentsMargins(ErrorTextMargin, ErrorTextMargin, ErrorTextMargin, ErrorTextMargin);
    lblError = new MessageText(tsError);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setAlignment(Qt::AlignCenter);
    WidgetStyle::SetFont(lblError, QStringLiteral("Tahoma"), 24);
    errorLayout->addWidget(lblError);

    tsLogin = WidgetStyle::MakePanel(pcMessage, QStringLiteral("tsLogin"), White);
    auto* loginLayout = new QVBoxLayout(tsLogin);
    loginLayout->setContentsMargins(30, 30, 30, 30);
    loginLayout->setSpacing(30);
    pnlLogin = makeInputRow(tsLogin, QStringLiteral("pnlLogin"), lblLogin, QStringLiteral("lblLogin"),
                            QStringLiteral("Логин"), edtLogin, QStringLiteral("edtLogin"));
    pnlPassword = makeInputRow(tsLogin, QStringLiteral("pnlPassword"), lblPassword,
                               QStringLiteral("lblPassword"), QStringLiteral("Пароль"), edtPassword,
                               QStringLiteral("edtPassword"));
    // Only the password edit masks its text; both edits are UpperCaseEdit.
    edtPassword->setEchoMode(QLineEdit::Password);
    pnlEnter = makeButtonHolder(tsLogin, QStringLiteral("pnlEnter"), QColor(128, 255, 0), btnLogin,
                                QStringLiteral("btnLogin"), QStringLiteral("Войти"),
                                QStringLiteral(":/images/login.png"), 24);
    pnlEnter->setFixedHeight(62);
    loginLayout->addWidget(pnlLogin);
    loginLayout->addWidget(pnlPassword);
    // The stretch keeps the login button at the bottom of the page whatever the window height.
    loginLayout->addStretch(1);
    loginLayout->addWidget(pnlEnter);
    setTabOrder(edtLogin, edtPassword);

    tsButton = WidgetStyle::MakePanel(pcMessage, QStringLiteral("tsButton"), White);
    auto* buttonLayout = new QVBoxLayout(tsButton);
    buttonLayout->setContentsMargins(ButtonPageMargin, ButtonPageMargin, ButtonPageMargin, ButtonPageMargin);
    buttonLayout->setSpacing(ButtonPageSpacing);
    lblMessage = new MessageText(tsButton);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    WidgetStyle::SetFont(lblMessage, QStringLiteral("Tahoma"), 24);
    // ShowQuestion relabels this button for a single call and then puts the caption and icon back.
    pnlSaveHolder = makeButtonHolder(tsButton, QStringLiteral("pnlSaveHolder"), QColor(128, 255, 0),
                                     btnDelete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"),
                                     QStringLiteral(":/images/delete.png"), 27);
    pnlSaveHolder->setFixedHeight(SaveHolderHeight);
    buttonLayout->addWidget(lblMessage, 1);
    buttonLayout->addWidget(pnlSaveHolder);

    // Insertion order sets the indices 0, 1 and 2, which match msgtError, msgtLogin and
    // msgtButton; setCurrentIndex in ShowModalForm depends on this.
    pcMessage->addWidget(tsError);
    pcMessage->addWidget(tsLogin);
    pcMessage->addWidget(tsButton);

    // Key preview: the window sees every key of its inputs first.
    edtLogin->installEventFilter(this);
    edtPassword->installEventFilter(this);

    connect(btnClose, &QToolButton::clicked, this, &TfrmMessage::btnCloseClick);
    connect(btnLogin, &QToolButton::clicked, this, &TfrmMessage::btnLoginClick);
    // The confirmation button closes with mrOk through the same fade as the other close paths.
    connect(btnDelete, &QToolButton::clicked, this, &TfrmMessage::SuccessClose);

    // An explicit minimum size stops the layouts' own minimum from overriding the design sizes
    // that ShowModalForm resizes to.
    setMinimumSize(1, 1);
    // Sets opacity to zero, so the first showing starts transparent before FormShow fades it in.
    FormCreate();
}

TfrmMessage::~TfrmMessage()
{
    // Other instances, such as the temporary error box in showLoginFailure, leave the global
    // alone.
    if (frmMessage == this)
        frmMessage = nullptr;
}

void TfrmMessage::FormCreate()
{
    setWindowTitle(QStringLiteral("Авторизация. ") + QString::fromStdString(ProgramTitle));
    SetAlphaBlendValue(this, 0);
}

int TfrmMessage::ShowModalForm(TMsgType msgt, const QString& t, const QString& m)
{
    // Kept for FormShow, which picks the focus, and for lblInfoMouseDown, which refuses to drag in
    // preview.
    fMsgType = msgt;
    // Preview (3) has no page of its own and reuses the error page at index 0; the other modes map
    // directly to their indices.
    pcMessage->setCurrentIndex(msgt < msgtPreview ? static_cast<int>(msgt) : 0);
    lblInfo->setText(t);
    // The login and preview modes ignore `m`.
    if (msgt == msgtError)
        lblError->setText(m);
    else if (msgt == msgtButton)
        lblMessage->setText(m);

    const int dpi = Screens::ScreenDpi();
    auto scaled = [dpi](DesignSize size) {
        return QSize(Screens::ScaleByDpi(size.width, dpi), Screens::ScaleByDpi(size.height, dpi));
    };
    switch (msgt) {
    case msgtError:
        lblError->setAlignment(Qt::AlignCenter);
        lblLocale->hide();
        resize(scaled(ErrorSize));
        // Subtracts 2 * 20 = 40 px of margin from both the text's width and its height; nothing
        // sits below the error text.
        fitText(lblError, 2 * ErrorTextMargin, 0);
        break;
    case msgtLogin:
        lblLocale->show();
        resize(scaled(LoginSize));
        edtLogin->clear();
        edtPassword->clear();
        break;
    case msgtButton:
        lblLocale->hide();
        resize(scaled(ButtonSize));
        // Besides the margins, the page also holds the 20 px spacing and the 62 px button holder,
        // so 82 px sit below the text.
        fitText(lblMessage, 2 * ButtonPageMargin, ButtonPageSpacing + SaveHolderHeight);
        break;
    // Preview keeps its current size and leaves the locale label as it was.
    case msgtPreview: break;
    }
    // Uses the size just set, including any growth from fitText.
    place(width(), height());

    // The result stays 0 until the fade-out callback in closeWith sets it.
    m_modalResult = 0;
    // Blocks in a nested event loop until closeWith's callback calls done.
    return exec();
}

int TfrmMessage::ShowQuestion(const QString& t, const QString& m, const QString& yes)
{
    // Saved so that later msgtButton showings get the normal caption and icon back once exec
    // returns.
    const QString caption = btnDelete->text();
    const QIcon icon = btnDelete->icon();
    btnDelete->setText(yes);
    btnDelete->setIcon(QIcon());
    const int result = ShowModalForm(msgtButton, t, m);
    btnDelete->setText(caption);
    btnDelete->setIcon(icon);
    return result;
}

// Measures the text at the page's inner width and grows the window by the shortfall. For example,
// a window 210 px high leaves the error text 210 - 65 - 5 - 40 = 100 px; a text 160 px tall is 60
// px short, so the window becomes 270 px high.
void TfrmMessage::fitText(MessageText* text, int textMargins, int besideText)
{
    // The room the page leaves its text at the design size (the window's pages are
    // not laid out again before they are shown).
    const int width = this->width() - 2 * PageFrameMargin - textMargins;
    const int room = height() - TitleBarHeight - PageFrameMargin - textMargins - besideText;
    const int missing = text->textHeight(width) - room;
    if (missing <= 0)
        return;
    // Taller for a long text, up to most of the screen; beyond that the text scrolls.
    const int most = Screens::PrimaryScreenRect().height() * 9 / 10;
    // The outer max keeps the current height when the cap is below it, so the window never shrinks
    // here.
    resize(this->width(), std::max(height(), std::min(height() + missing, most)));
}

// Centres on the primary screen by default: on a 1920 x 1080 screen at the origin, a 550 x 210
// window goes to (685, 435). Only the first showing of each instance uses the main window or
// clamps to the desktop.
void TfrmMessage::place(int w, int h)
{
    const QRect screen = Screens::PrimaryScreenRect();
    QPoint topLeft(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2);
    if (!m_shownBefore) {
        // The design placement, once per window: centred on the main window when
        // there is one, never left of or above the work area (or the desktop).
        m_shownBefore = true;
        if (QWidget* mainWindow = applicationMainWindow().data()) {
            const QRect frame = mainWindow->frameGeometry();
            const QRect area = Screens::WorkAreaOf(mainWindow);
            topLeft = QPoint(std::max(frame.x() + (frame.width() - w) / 2, area.x()),
                             std::max(frame.y() + (frame.height() - h) / 2, area.y()));
        } else {
            // Falls back to the primary screen rectangle when Qt reports no primary screen.
            const QRect desktop = QGuiApplication::primaryScreen() != nullptr
                                      ? QGuiApplication::primaryScreen()->virtualGeometry()
                                      : screen;
            topLeft = QPoint(std::max(topLeft.x(), desktop.x()), std::max(topLeft.y(), desktop.y()));
        }
    }
    move(topLeft);
}

void TfrmMessage::showEvent(QShowEvent* event)
{
    // The base handler runs first, then the overlay, focus and fade-in.
    QDialog::showEvent(event);
    FormShow();
}

void TfrmMessage::FormShow()
{
    // closeWith's callback takes the overlay down again.
    ShowGrayOut();
    Screens::BringToFront(this);
    activateWindow();
    if (fMsgType == msgtLogin) {
        edtLogin->setFocus(Qt::OtherFocusReason);
        // Switches the layout to Russian right away, without waiting for the FocusIn event to
        // reach eventFilter.
        edtLoginEnter(); // the focus starts in the login field
    } else {
        // Focus on the dialog itself lets keyPressEvent see Enter and Esc on the error and
        // confirmation pages.
        setFocus(Qt::OtherFocusReason);
    }
    AnimateAlphaBlend(this, 255);
}

void TfrmMessage::closeWith(int result)
{
    // Runs when the fade to 0 ends, so the overlay, the result and done all happen after the
    // window has turned transparent.
    AnimateAlphaBlend(this, 0, [result](QWidget* sender) {
        auto* window = static_cast<TfrmMessage*>(sender);
        HideGrayOut();
        window->m_modalResult = result;
        // Ends exec, and ShowModalForm returns this value.
        window->done(result);
    });
}

void TfrmMessage::btnCloseClick() { closeWith(mrCancel); }

void TfrmMessage::SuccessClose() { closeWith(mrOk); }

// Sends Esc and the window system's close request through the fade path instead of closing at
// once.
void TfrmMessage::reject() { btnCloseClick(); }

void TfrmMessage::btnLoginClick()
{
    const std::string password = edtPassword->text().toStdString();
    const std::string login = edtLogin->text().toStdString();
    LoginResult result;
    if (loginSeam().isReplaced())
        result.outcome = loginSeam()(login, password) ? LoginOutcome::Accepted : LoginOutcome::Refused;
    else
        result = loginAttemptSeam()(login, password);
    switch (result.outcome) {
    case LoginOutcome::Accepted: SuccessClose(); break;
    // A refusal leaves both fields and the page as they are.
    case LoginOutcome::Refused: ShakeForm(this); break;
    case LoginOutcome::Failed: showLoginFailure(QString::fromStdString(result.reason)); break;
    }
}

void TfrmMessage::showLoginFailure(const QString& reason)
{
    // Not the user's mistake: said in words, over the login page, which stays with
    // both fields as typed.
    TfrmMessage box(this);
    // Its result is ignored; any way of closing it returns to the login page.
    box.ShowModalForm(msgtError, QStringLiteral("Ошибка!"), reason);
    // The message took the overlay down when it closed.
    ShowGrayOut();
    Screens::BringToFront(this);
    activateWindow();
    // Focus goes to the password field, whose FocusIn switches the layout to US English.
    edtPassword->setFocus(Qt::OtherFocusReason);
}

void TfrmMessage::edtLoginEnter()
{
    QString text;
    // SetKeyboardLayout fills `text` with what the locale label should show.
    SetKeyboardLayout(KeyboardLayout::LangRussian, text);
    lblLocale->setText(text);
}

void TfrmMessage::edtPasswordEnter()
{
    QString text;
    SetKeyboardLayout(KeyboardLayout::LangEnglishUS, text);
    lblLocale->setText(text);
}

void TfrmMessage::lblInfoMouseDown()
{
    // Preview windows cannot be dragged by their title.
    if (fMsgType != msgtPreview)
        DragActiveForm();
}

bool TfrmMessage::FormKeyDown(int key)
{
    // Covers both the main Return key and the keypad Enter.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    QWidget* page = pcMessage->currentWidget();
    // Esc cancels on every page, and Enter cancels on the error page, which has no confirm action.
    if (key == Qt::Key_Escape || (enter && page == tsError)) {
        btnCloseClick();
        return true;
    }
    if (enter && page == tsButton) {
        SuccessClose();
        return true;
    }
    if (enter && page == tsLogin) {
        btnLoginClick();
        return true;
    }
    // A false return lets the caller hand the key to the default handling.
    return false;
}

void TfrmMessage::keyPressEvent(QKeyEvent* event)
{
    // Only keys FormKeyDown ignores reach QDialog's own handling of Esc and Enter.
    if (!FormKeyDown(event->key()))
        QDialog::keyPressEvent(event);
}

bool TfrmMessage::eventFilter(QObject* watched, QEvent* event)
{
    // A handled key from an edit is swallowed so the edit never sees it; other keys fall through
    // to the base filter.
    if (event->type() == QEvent::KeyPress && (watched == edtLogin || watched == edtPassword)) {
        if (FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == edtLogin)
            edtLoginEnter();
        else if (watched == edtPassword)
            edtPasswordEnter();
    } else if (event->type() == QEvent::MouseButtonPress && watched == lblInfo) {
        lblInfoMouseDown();
    }
    // Every event not swallowed above, FocusIn and title presses included, still reaches its
    // target.
    return QDialog::eventFilter(watched, event);
}
