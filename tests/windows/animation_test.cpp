// The animation helpers: targets reached, the cancellation rule, completion
// callbacks, and the shake ending where it started.
#include <QTest>
#include <QVariantAnimation>

#include "window_driver.h"
#include "windows/widgets/animation_module.h"

// Each test drives its animation by setting the current time of the object RunningAnimation
// returns, so nothing waits for the animation's own timer. The QTRY waits cover only the window
// system reporting the position.
class AnimationTest : public QObject {
    Q_OBJECT
private slots:
    void reachesTargetAndCallsBackOnce_data();
    void reachesTargetAndCallsBackOnce();
    void laterAnimationCancelsEarlierCallback();
    void verticalMoveKeepsLeftAfterCancelledSlide();
    void shakeEndsAtStartWhateverItInterrupts_data();
    void shakeEndsAtStartWhateverItInterrupts();
    void easeInStartsSlowly();
};

void AnimationTest::reachesTargetAndCallsBackOnce_data()
{
    // kind picks the helper. sameAsCurrent aims it at the value the window already has, opacity 0
    // or the panel colour 240, 240, 240, so a finish with nothing to change must still call back
    // once.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sameAsCurrent");
    QTest::newRow("fade") << "fade" << false;
    QTest::newRow("fade to the current opacity") << "fade" << true;
    QTest::newRow("colour") << "colour" << false;
    QTest::newRow("colour to the current colour") << "colour" << true;
    QTest::newRow("slide") << "slide" << false;
}

void AnimationTest::reachesTargetAndCallsBackOnce()
{
    QFETCH(QString, kind);
    QFETCH(bool, sameAsCurrent);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(200, 200, 300, 200);
    // Known start values for the fade and colour rows.
    SetAlphaBlendValue(&window, 0);
    SetPanelColor(&window, QColor(240, 240, 240));
    window.show();

    int calls = 0;
    QWidget* sender = nullptr;
    auto callback = [&](QWidget* w) {
        ++calls;
        sender = w;
    };
    std::function<bool()> reached;
    if (kind == "fade") {
        const int target = sameAsCurrent ? 0 : 255;
        AnimateAlphaBlend(&window, target, callback);
        reached = [&window, target]() { return AlphaBlendValue(&window) == target; };
    } else if (kind == "colour") {
        const QColor target = sameAsCurrent ? QColor(240, 240, 240) : QColor(255, 128, 0);
        AnimateColor(&window, target, callback);
        reached = [&window, target]() { return PanelColor(&window) == target; };
    } else {
        AnimateMove(&window, 600, false, callback);
        // A horizontal move: x goes to 600 and y keeps the 200 of the geometry.
        reached = [&window]() { return window.pos() == QPoint(600, 200); };
    }
    QVariantAnimation* animation = RunningAnimation(&window);
    QVERIFY(animation != nullptr);
    QCOMPARE(animation->duration(), int(AnimationDuration));
    // The callback comes at the end of the duration, after the final value.
    animation->setCurrentTime(animation->duration() - 1);
    // One unit before the end the callback has not come yet.
    QCOMPARE(calls, 0);
    animation->setCurrentTime(animation->duration());
    QCOMPARE(calls, 1);
    QTRY_VERIFY(reached()); // the window system reports the last move a little later
    QCOMPARE(sender, &window);
    QVERIFY(RunningAnimation(&window) == nullptr);
    // Events processed after the end deliver no second call, and no animation is left running.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void AnimationTest::laterAnimationCancelsEarlierCallback()
{
    ScopedAnimationDuration slow(1500);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    SetAlphaBlendValue(&window, 255);
    window.show();
    QStringList calls;
    AnimateAlphaBlend(&window, 0, [&calls](QWidget*) { calls << "first"; });
    QVariantAnimation* first = RunningAnimation(&window);
    QVERIFY(first != nullptr);
    // Half way the opacity stands strictly between 255 and 0, so the second fade starts from a
    // point the first one reached.
    first->setCurrentTime(first->duration() / 2);
    const int reachedByFirst = AlphaBlendValue(&window);
    QVERIFY(reachedByFirst > 0 && reachedByFirst < 255);
    AnimateAlphaBlend(&window, 0, [&calls](QWidget*) { calls << "second"; });
    // The second fade goes on from where the first stood.
    QVERIFY(AlphaBlendValue(&window) <= reachedByFirst);
    QVariantAnimation* second = RunningAnimation(&window);
    QVERIFY(second != nullptr && second != first);
    second->setCurrentTime(second->duration());
    QCoreApplication::processEvents();
    // Only the second callback came: starting the second fade dropped the first one's.
    QCOMPARE(calls, QStringList{"second"});
    QCOMPARE(AlphaBlendValue(&window), 0);
}

void AnimationTest::verticalMoveKeepsLeftAfterCancelledSlide()
{
    ScopedAnimationDuration slow(1500);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 200, 100);
    window.show();
    AnimateMove(&window, 700, false);
    // The slide to x 700 is stopped half way, so leftWhenStopped lies strictly between 100 and
    // 700.
    RunningAnimation(&window)->setCurrentTime(AnimationDuration / 2);
    QTRY_VERIFY(window.x() > 100);
    const int leftWhenStopped = window.x();
    QVERIFY(leftWhenStopped < 700);
    bool done = false;
    AnimateMove(&window, 400, true, [&done](QWidget*) { done = true; });
    QVariantAnimation* vertical = RunningAnimation(&window);
    vertical->setCurrentTime(vertical->duration());
    QVERIFY(done);
    // The vertical move replaces the slide. y goes to 400, x stays where the slide stood instead
    // of going on to 700, and the size is untouched.
    QTRY_COMPARE(window.pos(), QPoint(leftWhenStopped, 400));
    QCOMPARE(window.size(), QSize(200, 100));
}

void AnimationTest::shakeEndsAtStartWhateverItInterrupts_data()
{
    QTest::addColumn<QString>("interrupted");
    QTest::newRow("a fade in") << "fade";
    // A second refused login while the first shake still swings the window aside.
    QTest::newRow("a shake that stands aside") << "shake";
}

void AnimationTest::shakeEndsAtStartWhateverItInterrupts()
{
    QFETCH(QString, interrupted);
    ScopedAnimationDuration slow(1500);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(300, 300, 200, 100);
    SetAlphaBlendValue(&window, 0);
    window.show();
    if (interrupted == "fade") {
        AnimateAlphaBlend(&window, 255);
        // 120 time units into the fade from 0 to 255, so the opacity is part way when the shake
        // starts.
        RunningAnimation(&window)->setCurrentTime(120);
    } else {
        ShakeForm(&window);
        // A quarter of an oscillation: the window stands furthest aside.
        RunningAnimation(&window)->setCurrentTime(AnimationDuration / 8);
        // At least 3 pixels aside shows that the first shake had moved the window when the second
        // one begins.
        QTRY_VERIFY(qAbs(window.x() - 300) >= 3);
    }
    ShakeForm(&window);
    const int opacityAtShake = AlphaBlendValue(&window);
    QSet<QPoint> positions;
    QVariantAnimation* shake = RunningAnimation(&window);
    QVERIFY(shake != nullptr);
    // Steps of 5 until the end of the duration, or until the shake is no longer the running
    // animation, collecting every position the window took.
    for (int time = 0; time <= shake->duration() && RunningAnimation(&window) == shake; time += 5) {
        shake->setCurrentTime(time);
        QCoreApplication::processEvents();
        positions.insert(window.pos());
    }
    QVERIFY(!IsAnimating(&window));
    QTRY_COMPARE(window.pos(), QPoint(300, 300)); // the window system reports the last move a little later
    QVERIFY2(positions.size() > 2, "the window must move while it shakes");
    for (const QPoint& p : positions) {
        // Every position lies within 5 pixels of the start on each axis.
        QVERIFY(qAbs(p.x() - 300) <= 5 && qAbs(p.y() - 300) <= 5);
        QCOMPARE(p.x() - 300, p.y() - 300); // both axes in step
    }
    // The opacity ends as it stood just after the shake began, so the interrupted fade did not go
    // on during the shake.
    QCOMPARE(AlphaBlendValue(&window), opacityAtShake);
}

void AnimationTest::easeInStartsSlowly()
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 100, 100);
    window.show();
    AnimateMove(&window, 1000, false);
    const auto* animation = window.findChild<QVariantAnimation*>();
    QVERIFY(animation != nullptr);
    // The default duration is 300.
    QCOMPARE(animation->duration(), 300);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::InQuad);
    // Quadratic ease-in: a quarter of the way at half the time.
    QCOMPARE(animation->easingCurve().valueForProgress(0.5), 0.25);
    // For this move from x 0 to 1000, the curve puts the window at 250 half way; at the full
    // duration the window reaches 1000.
    RunningAnimation(&window)->setCurrentTime(animation->duration());
    QTRY_COMPARE(window.x(), 1000);
}

TRIMELON_QTEST_MAIN(AnimationTest)
#include "animation_test.moc"
