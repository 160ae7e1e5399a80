// The message and login window: results by mode, sizes by DPI, placement, the
// overlay on every screen, the login page's fields and the shake on a refused
// login. Registered once per screen set-up (see screens/).
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <optional>

#include "window_driver.h"
#include "windows/dialogs/message_window.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/widgets/animation_module.h"
#include "windows/widgets/gray_out.h"
#include "windows/widgets/message_text.h"
#include "windows/widgets/upper_case_edit.h"

// Each slot builds its own TfrmMessage and drives each modal showing through ModalDriver
// callbacks, queued with then() in the order the windows appear. init installs a login seam and a
// keyboard-layout seam that does nothing. cleanup removes both seams, clears the application main
// window, and requires that no gray-out overlay is left.
class MessageWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void resultByMode_data();
    void resultByMode();
    void closeDuringFadeOutReplacesFirstRequest();
    void sizeAndPlaceByDpi_data();
    void sizeAndPlaceByDpi();
    void longTextIsShownWhole_data();
    void longTextIsShownWhole();
    void firstShowingCentresOnMainWindow();
    void overlayCoversEveryScreenWhileShown();
    void loginPageStartsFreshAndUpperCases();
    void refusedLoginShakesAndKeepsFields();
    void previewKeepsLastShowing();
    void enterAgainDuringLoginFadeOut_data();
    void enterAgainDuringLoginFadeOut();

private:
    // The value the login seam returns. Tests change it inside driver callbacks to refuse a login
    // first and accept a later one.
    bool m_loginAccepts = false;
    QStringList m_logins;
    std::optional<ScopedSeam<TfrmMessage::LoginFunction>> m_login;
    std::optional<ScopedSeam<void(int)>> m_switcher;
};

void MessageWindowTest::init()
{
    m_loginAccepts = false;
    m_logins.clear();
    // The seam records each attempt as "name/password" and returns the current flag. So
    // m_logins.size() counts the attempts, and its entries show the text as the window passed it
    // on.
    m_login.emplace(TfrmMessage::loginSeam(), [this](const std::string& name, const std::string& password) {
        m_logins << QString::fromStdString(name + "/" + password);
        return m_loginAccepts;
    });
    // A layout switcher that does nothing, so the tests never change the real keyboard layout.
    m_switcher.emplace(KeyboardLayout::seam(), [](int) {});
}

void MessageWindowTest::cleanup()
{
    m_login.reset();
    TfrmMessage::setApplicationMainWindow(nullptr);
    m_switcher.reset();
    QVERIFY(!GrayOutForms);
}

void MessageWindowTest::resultByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("loginAccepts");
    QTest::addColumn<int>("result");
    // Only Enter or Удалить in button mode, and an accepted login, give 1. Esc and Закрыть give 2
    // in every mode, an error box gives 2 even on Enter, and a preview gives 2 on Enter as well.
    QTest::newRow("error: Esc") << int(msgtError) << "esc" << false << 2;
    QTest::newRow("error: Enter") << int(msgtError) << "enter" << false << 2;
    QTest::newRow("error: Закрыть") << int(msgtError) << "close" << false << 2;
    QTest::newRow("button: Enter") << int(msgtButton) << "enter" << false << 1;
    QTest::newRow("button: Удалить") << int(msgtButton) << "delete" << false << 1;
    QTest::newRow("button: Esc") << int(msgtButton) << "esc" << false << 2;
    QTest::newRow("button: Закрыть") << int(msgtButton) << "close" << false << 2;
    QTest::newRow("login: Enter accepted") << int(msgtLogin) << "enter" << true << 1;
    QTest::newRow("login: Войти accepted") << int(msgtLogin) << "login" << true << 1;
    QTest::newRow("login: Esc") << int(msgtLogin) << "esc" << true << 2;
    QTest::newRow("login: Закрыть") << int(msgtLogin) << "close" << true << 2;
    QTest::newRow("preview: Enter") << int(msgtPreview) << "enter" << false << 2;
    QTest::newRow("preview: Esc") << int(msgtPreview) << "esc" << false << 2;
}

void MessageWindowTest::resultByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, action);
    QFETCH(bool, loginAccepts);
    QFETCH(int, result);
    m_loginAccepts = loginAccepts;
    TfrmMessage window;
    ModalDriver driver;
    driver.then([action](TfrmMessage* w) {
        if (action == "esc")
            PressKey(w, Qt::Key_Escape);
        else if (action == "enter")
            PressKey(w->MsgType() == msgtLogin ? static_cast<QWidget*>(w->edtPassword) : w, Qt::Key_Return);
        else if (action == "close")
            QTest::mouseClick(w->btnClose, Qt::LeftButton);
        else if (action == "delete")
            QTest::mouseClick(w->btnDelete, Qt::LeftButton);
        else if (action == "login")
            QTest::mouseClick(w->btnLogin, Qt::LeftButton);
    });
    QElapsedTimer timer;
    const int got = window.ShowModalForm(static_cast<TMsgType>(mode), QStringLiteral("Заголовок"),
                                         QStringLiteral("Текст"));
    QCOMPARE(got, result);
    QCOMPARE(window.ModalResult(), result);
    QCOMPARE(driver.unexpected(), 0);
    QVERIFY(!window.isVisible());
    // When ShowModalForm returns, the window is hidden and fully transparent, so the fade-out has
    // ended before the result is given.
    QCOMPARE(AlphaBlendValue(&window), 0);
}

void MessageWindowTest::closeDuringFadeOutReplacesFirstRequest()
{
    // The animation is slowed to 1500 ms so the fade-out is still running when the test moves it
    // to one third.
    ScopedAnimationDuration slow(1500);
    TfrmMessage window;
    ModalDriver driver;
    driver.then([](TfrmMessage* w) {
        QTest::mouseClick(w->btnDelete, Qt::LeftButton);
        QVariantAnimation* fade = RunningAnimation(w);
        QVERIFY(fade != nullptr);
        fade->setCurrentTime(fade->duration() / 3);
        QVERIFY(w->isVisible()); // the result waits for the end of the fade
        PressKey(w, Qt::Key_Escape);
    });
    // Escape during the fade that Удалить started replaces the first request, so the showing
    // returns 2 rather than 1.
    QCOMPARE(window.ShowModalForm(msgtButton, QStringLiteral("Удаление записи"), QStringLiteral("Удалить?")),
             2);
}

void MessageWindowTest::sizeAndPlaceByDpi_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size96");
    QTest::addColumn<QSize>("size120");
    QTest::addColumn<bool>("localeVisible");
    // The 120 dpi sizes are the 96 dpi sizes times 120/96, rounded down. For example, 550×210
    // gives 687.5×262.5, which becomes 687×262.
    QTest::newRow("error") << int(msgtError) << QSize(550, 210) << QSize(687, 262) << false;
    QTest::newRow("login") << int(msgtLogin) << QSize(500, 360) << QSize(625, 450) << true;
    QTest::newRow("button") << int(msgtButton) << QSize(500, 280) << QSize(625, 350) << false;
}

void MessageWindowTest::sizeAndPlaceByDpi()
{
    QFETCH(int, mode);
    QFETCH(QSize, size96);
    QFETCH(QSize, size120);
    QFETCH(bool, localeVisible);
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    QVERIFY(dpi == 96 || dpi == 120);
    const QSize expected = dpi == 96 ? size96 : size120;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Every screen set-up is 1920×1080. A centred 550×210 error window at 96 dpi therefore sits at
    // ((1920−550)/2, (1080−210)/2) = (685, 435).
    QCOMPARE(screen.size(), QSize(1920, 1080));

    TfrmMessage window;
    // The window is shown twice, to check that the second showing keeps the same size, place and
    // page.
    for (int showing = 0; showing < 2; ++showing) {
        ModalDriver driver;
        driver.then(PressEsc());
        window.ShowModalForm(static_cast<TMsgType>(mode), QStringLiteral("Т"), QStringLiteral("м"));
        QCOMPARE(driver.seen().size(), std::size_t(1));
        const SeenMessage& seen = driver.seen().front();
        QCOMPARE(seen.size, expected);
        QCOMPARE(seen.position, QPoint((1920 - expected.width()) / 2, (1080 - expected.height()) / 2));
        QCOMPARE(seen.localeVisible, localeVisible);
        // The page shown is the widget of pcMessage at the mode's index, so the mode value also
        // selects the page.
        QCOMPARE(seen.page, window.pcMessage->widget(mode));
    }
    // After closing, the window keeps its last centred position.
    if (dpi == 96 && mode == msgtError)
        QCOMPARE(window.pos(), QPoint(685, 435));
}

void MessageWindowTest::longTextIsShownWhole_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("height"); // "design", "taller" or "most of the screen"
    const QString path = QStringLiteral(
        "/home/пользователь/Документы/Отчёты_для_Департамента_здравоохранения_Тарвенской_области/"
        "Тримелон/Экспорт/Оперативная_информация_за_период_с_01.01.2025_по_14.05.2025_"
        "для_Департамента_здравоохранения_Тарвенской_области.xls");
    const QString saveFailure =
        QStringLiteral("Не удалось сохранить файл отчёта «%1»: на диске не хватает места.").arg(path);
    QString manyLines;
    for (int line = 1; line <= 60; ++line)
        manyLines += QStringLiteral("Строка %1 длинного сообщения.\n").arg(line);
    manyLines += QStringLiteral("Последняя строка.");
    QTest::newRow("short error") << int(msgtError) << QStringLiteral("Коротко.") << "design";
    QTest::newRow("error with a long path") << int(msgtError) << saveFailure << "taller";
    QTest::newRow("error taller than the screen") << int(msgtError) << manyLines << "most of the screen";
    QTest::newRow("confirmation with a long path") << int(msgtButton) << saveFailure << "taller";
}

void MessageWindowTest::longTextIsShownWhole()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, height);
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    const QSize design = mode == msgtError ? QSize(550, 210) : QSize(500, 280);
    // Integer scaling of the design size. At 120 dpi, the error height 210 becomes 210·120/96 =
    // 262.
    const QSize scaled(design.width() * dpi / 96, design.height() * dpi / 96);

    TfrmMessage window;
    MessageText* view = mode == msgtError ? window.lblError : window.lblMessage;
    bool readable = false;
    int missing = -1;
    ModalDriver driver;
    driver.then([&](TfrmMessage* w) {
        readable = WholeTextReadable(view);
        // missingHeight is 0 when the whole text fits, and positive when part of the text must be
        // scrolled to.
        missing = view->missingHeight();
        PressKey(w, Qt::Key_Escape);
    });
    window.ShowModalForm(static_cast<TMsgType>(mode), QStringLiteral("Ошибка!"), text);
    QCOMPARE(driver.seen().size(), std::size_t(1));
    const SeenMessage& seen = driver.seen().front();
    QCOMPARE(mode == msgtError ? seen.errorText : seen.messageText, text);
    QVERIFY(readable);
    QCOMPARE(seen.size.width(), scaled.width());
    if (height == "design") {
        QCOMPARE(seen.size, scaled);
    } else if (height == "taller") {
        QVERIFY2(seen.size.height() > scaled.height(), qPrintable(QString::number(seen.size.height())));
        QCOMPARE(missing, 0); // whole without scrolling
    } else {
        // The height is capped at 9/10 of the screen: 1080·9/10 = 972.
        QCOMPARE(seen.size.height(), 1080 * 9 / 10);
        QVERIFY(missing > 0); // the rest is scrolled to
    }
    QCOMPARE(seen.position, QPoint((1920 - seen.size.width()) / 2, (1080 - seen.size.height()) / 2));
}

void MessageWindowTest::firstShowingCentresOnMainWindow()
{
    QWidget mainWindow(nullptr, Qt::FramelessWindowHint);
    mainWindow.setGeometry(100, 50, 900, 600);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // With a main window set, the first showing is centred over it, at 100 + (900 − w)/2 and 50 +
    // (600 − h)/2. The second showing of the same window is centred on the screen instead.
    TfrmMessage::setApplicationMainWindow(&mainWindow);
    TfrmMessage window;
    ModalDriver driver;
    driver.then(PressEsc());
    driver.then(PressEsc());
    window.ShowModalForm(msgtError, QStringLiteral("Первое"), QString());
    window.ShowModalForm(msgtError, QStringLiteral("Второе"), QString());
    QCOMPARE(driver.seen().size(), std::size_t(2));
    const QSize size = driver.seen()[0].size;
    QCOMPARE(driver.seen()[0].position,
             QPoint(100 + (900 - size.width()) / 2, 50 + (600 - size.height()) / 2));
    QCOMPARE(driver.seen()[1].position, QPoint((1920 - size.width()) / 2, (1080 - size.height()) / 2));

    // A main window standing partly left of the screen: not left of the work area.
    mainWindow.setGeometry(-800, 0, 900, 600);
    TfrmMessage another;
    driver.then(PressEsc());
    another.ShowModalForm(msgtError, QStringLiteral("Третье"), QString());
    QCOMPARE(driver.seen().size(), std::size_t(3));
    QVERIFY(driver.seen()[2].position.x() >= 0);
}

void MessageWindowTest::overlayCoversEveryScreenWhileShown()
{
    TfrmMessage window;
    ModalDriver driver;
    QList<QRect> overlayBounds;
    QList<QRect> screenBounds;
    // Screen bounds are collected before showing. The overlay list must match them in count, order
    // and geometry.
    for (QScreen* screen : QGuiApplication::screens())
        screenBounds << screen->geometry();
    driver.then([&overlayBounds](TfrmMessage* w) {
        QVERIFY(GrayOutForms);
        for (QWidget* overlay : *GrayOutForms) {
            overlayBounds << overlay->geometry();
            QVERIFY(!overlay->isEnabled());
            // Each overlay is disabled and has alpha 64.
            QCOMPARE(AlphaBlendValue(overlay), 64);
        }
        // Showing the overlay again adds nothing.
        ShowGrayOut();
        QCOMPARE(GrayOutForms->size(), overlayBounds.size());
        PressKey(w, Qt::Key_Escape);
    });
    window.ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QStringLiteral("Текст"));
    QCOMPARE(overlayBounds, screenBounds);
    // Closing the window releases the overlay, so GrayOutForms becomes null.
    QVERIFY(!GrayOutForms);
}

void MessageWindowTest::loginPageStartsFreshAndUpperCases()
{
    TfrmMessage window;
    m_loginAccepts = true;
    QString displayed;
    ModalDriver driver;
    driver.then([&displayed](TfrmMessage* w) {
        // The text is typed in lower case but reaches the login seam as "ДЗО/DZO1", so both fields
        // upper-case their input. The four password characters are shown as "****".
        TypeText(w->edtLogin, QStringLiteral("дзо"));
        TypeText(w->edtPassword, QStringLiteral("dzo1"));
        displayed = w->edtPassword->displayText();
        QCOMPARE(w->lblLocale->text(), QStringLiteral("EN")); // the password field is English
        PressKey(w->edtPassword, Qt::Key_Return);
    });
    driver.then(PressEsc());
    QCOMPARE(window.ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()), 1);
    QCOMPARE(m_logins, QStringList{QStringLiteral("ДЗО/DZO1")});
    QCOMPARE(displayed, QStringLiteral("****"));
    QCOMPARE(KeyboardLayout::lastRequested(), KeyboardLayout::LangEnglishUS);

    // The next showing starts with empty fields, the focus in the login field and
    // the Russian layout.
    QCOMPARE(window.ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()), 2);
    const SeenMessage& second = driver.seen().at(1);
    QCOMPARE(second.login, QString());
    QCOMPARE(second.password, QString());
    QCOMPARE(second.locale, QStringLiteral("РУ"));
    QVERIFY(second.localeVisible);
    QCOMPARE(second.title, QStringLiteral("Авторизация"));
    // "Авторизация. " is 11 letters plus ". ", hence the 13 characters compared.
    QCOMPARE(window.windowTitle().left(13), QStringLiteral("Авторизация. "));
}

void MessageWindowTest::refusedLoginShakesAndKeepsFields()
{
    TfrmMessage window;
    m_loginAccepts = false;
    QPoint start;
    QSet<QPoint> during;
    ModalDriver driver;
    driver.then([&](TfrmMessage* w) {
        start = w->pos();
        // Only the first of three refused attempts types text. The later ones type nothing, and
        // the fields must still hold "РПН" and "WRONG", so a refusal keeps what was typed.
        for (int attempt = 0; attempt < 3; ++attempt) {
            TypeText(w->edtLogin, attempt == 0 ? QStringLiteral("рпн") : QString());
            TypeText(w->edtPassword, attempt == 0 ? QStringLiteral("wrong") : QString());
            PressKey(w->edtPassword, Qt::Key_Return);
            QVariantAnimation* shake = RunningAnimation(w);
            QVERIFY(shake != nullptr);
            // The shake is stepped in 5 ms ticks, and the window position is collected at each
            // tick. The loop stops early if another animation has replaced the shake.
            for (int time = 0; time <= shake->duration() && RunningAnimation(w) == shake; time += 5) {
                shake->setCurrentTime(time);
                QCoreApplication::processEvents();
                during.insert(w->pos());
            }
            QTRY_COMPARE(w->pos(), start); // the window system reports the last move a little later
            QVERIFY(w->isVisible());
            QCOMPARE(w->edtLogin->text(), QStringLiteral("РПН"));
            QCOMPARE(w->edtPassword->text(), QStringLiteral("WRONG"));
        }
        m_loginAccepts = true;
        PressKey(w->edtPassword, Qt::Key_Return);
    });
    QCOMPARE(window.ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()), 1);
    // 4 attempts: three refused and the last one accepted.
    QCOMPARE(m_logins.size(), 4);
    QVERIFY2(during.size() > 1, "a refused login shakes the window");
}

void MessageWindowTest::previewKeepsLastShowing()
{
    TfrmMessage window;
    ModalDriver driver;
    driver.then(PressEsc());
    driver.then(PressEnter());
    window.ShowModalForm(msgtButton, QStringLiteral("Удаление записи"), QStringLiteral("Удалить запись?"));
    window.ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QStringLiteral("Последний текст"));
    const QSize errorSize = window.size();
    driver.then(PressEnter());
    QCOMPARE(window.ShowModalForm(msgtPreview, QStringLiteral("Просмотр"), QStringLiteral("не показывается")),
             2);
    const SeenMessage& preview = driver.seen().back();
    QCOMPARE(preview.page, window.tsError);
    QCOMPARE(preview.errorText, QStringLiteral("Последний текст"));
    QCOMPARE(preview.size, errorSize);
    QCOMPARE(preview.messageText, QStringLiteral("Удалить запись?"));
}

void MessageWindowTest::enterAgainDuringLoginFadeOut_data()
{
    // A second Enter during the fade-out of an accepted login either completes with 1, or is
    // refused and shakes the window. After the shake, Escape gives 2.
    QTest::addColumn<bool>("secondAccepted");
    QTest::addColumn<int>("result");
    QTest::newRow("second attempt accepted") << true << 1;
    QTest::newRow("second attempt refused") << false << 2;
}

void MessageWindowTest::enterAgainDuringLoginFadeOut()
{
    QFETCH(bool, secondAccepted);
    QFETCH(int, result);
    ScopedAnimationDuration slow(1500);
    TfrmMessage window;
    m_loginAccepts = true;
    int alphaAfterShake = -1;
    ModalDriver driver;
    driver.then([&](TfrmMessage* w) {
        TypeText(w->edtLogin, QStringLiteral("ДЗО"));
        TypeText(w->edtPassword, QStringLiteral("DZO1"));
        PressKey(w->edtPassword, Qt::Key_Return);
        QVariantAnimation* fadeOut = RunningAnimation(w);
        QVERIFY(fadeOut != nullptr);
        // The fade-out is paused halfway, with the window still visible, before the second Enter
        // is pressed.
        fadeOut->setCurrentTime(fadeOut->duration() / 2);
        QVERIFY(w->isVisible());
        m_loginAccepts = secondAccepted;
        PressKey(w->edtPassword, Qt::Key_Return);
        if (secondAccepted)
            return;
        // The shake stopped the fade-out: the window stays, part transparent.
        QVariantAnimation* shake = RunningAnimation(w);
        QVERIFY(shake != nullptr);
        shake->setCurrentTime(shake->duration());
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());
        alphaAfterShake = AlphaBlendValue(w);
        PressKey(w, Qt::Key_Escape);
    });
    QCOMPARE(window.ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()), result);
    // Both Enter presses reach the login seam, so every row records exactly 2 attempts.
    QCOMPARE(m_logins.size(), 2);
    if (!secondAccepted)
        QVERIFY(alphaAfterShake > 0 && alphaAfterShake < 255);
}

TRIMELON_QTEST_MAIN(MessageWindowTest)
#include "message_window_test.moc"
