/*
 * Implements an hours-and-minutes edit whose 00:00 shows as blank, with a popup picker opened from
 * a down-arrow button laid over its right edge. SetTimeOfDay keeps the exact fraction it was given
 * along with the time it showed for it, and TimeOfDay returns that fraction until the shown time
 * changes, so stored seconds survive a round trip. The picker is a Qt::Popup frame that deletes
 * itself on close; the edit tracks it in m_picker and forgets it through its destroyed signal.
 */
#include "windows/widgets/time_edit.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int SecondsPerDay = 24 * 60 * 60;

// The popup of a time edit: a time in hours and minutes, the half of the day, and
// the button that sets the time.
class TimePicker : public QFrame {
public:
    // The picker starts from the edit's current time and uses the edit's font; Qt::Popup closes it
    // on a click outside, and WA_DeleteOnClose then deletes it.
    TimePicker(TimeEdit* edit) : QFrame(edit, Qt::Popup)
    {
        setObjectName(QStringLiteral("timePicker"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        auto* layout = new QGridLayout(this);
        m_time = new QTimeEdit(edit->time(), this);
        m_time->setObjectName(QStringLiteral("pickerTimeEdit"));
        m_time->setDisplayFormat(QStringLiteral("HH:mm"));
        m_time->setFont(edit->font());
        layout->addWidget(m_time, 0, 0, 1, 2);
        auto* before = button("btnTimeBefore", QStringLiteral(" До  "));
        auto* after = button("btnTimeAfter", QStringLiteral(" После "));
        auto* set = button("btnTimeSet", QStringLiteral("Установить"));
        layout->addWidget(before, 1, 0);
        layout->addWidget(after, 1, 1);
        layout->addWidget(set, 2, 0, 1, 2);
        connect(before, &QToolButton::clicked, this, [this]() { moveToHalf(false); });
        connect(after, &QToolButton::clicked, this, [this]() { moveToHalf(true); });
        connect(set, &QToolButton::clicked, this, [this, edit]() {
            edit->setTime(m_time->time());
            close();
        });
    }

private:
    QToolButton* button(const char* name, const QString& caption)
    {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(caption);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    }

    // The same hour on the clock face before or after noon.
    void moveToHalf(bool afternoon)
    {
        const QTime t = m_time->time();
        // Keeps the hour on the 12-hour face: 15:40 with "До" gives 03:40, 03:40 with "После"
        // gives 15:40, and 12:xx becomes 00:xx or stays 12:xx.
        const int hour = t.hour() % 12 + (afternoon ? 12 : 0);
        m_time->setTime(QTime(hour, t.minute()));
    }

    QTimeEdit* m_time;
};

} // namespace

TimeEdit::TimeEdit(QWidget* parent) : QTimeEdit(parent), m_arrow(new QToolButton(this))
{
    // With the minimum at 00:00, the special value text is shown whenever the edit holds 00:00,
    // which is what makes that time read as empty.
    setDisplayFormat(QStringLiteral("HH:mm"));
    setMinimumTime(QTime(0, 0));
    setSpecialValueText(QStringLiteral(" ")); // 00:00 is shown as an empty field
    // The spin arrows are hidden because m_arrow is laid over the right edge in their place.
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setTime(QTime(0, 0));
    m_arrow->setObjectName(QStringLiteral("timePickerButton"));
    m_arrow->setArrowType(Qt::DownArrow);
    m_arrow->setCursor(Qt::ArrowCursor);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    connect(m_arrow, &QToolButton::clicked, this, &TimeEdit::showPicker);
}

TDateTime TimeEdit::TimeOfDay() const
{
    // An invalid m_setShown (after Clear) or any change to the shown time makes the shown hours
    // and minutes win over the stored fraction.
    if (m_setShown.isValid() && time() == m_setShown)
        return m_setTimeOfDay; // unchanged: the seconds stay
    // 13:30 is 48600 seconds, and 48600 / 86400 gives 0.5625.
    return static_cast<TDateTime>(time().msecsSinceStartOfDay() / 1000) / SecondsPerDay;
}

void TimeEdit::SetTimeOfDay(TDateTime value)
{
    const double fraction = value - std::floor(value);
    // For example 45000.50001 keeps 0.50001, which is about 43201 seconds: 12:00 is shown and
    // 0.50001 is stored; a fraction that rounds to 86400 seconds wraps to 0, an empty edit.
    int seconds = static_cast<int>(std::lround(fraction * SecondsPerDay));
    if (seconds >= SecondsPerDay)
        seconds = 0;
    setTime(QTime(0, 0).addSecs(seconds - seconds % 60)); // the edit holds whole minutes
    m_setTimeOfDay = seconds == 0 ? 0 : fraction;
    m_setShown = time();
}

void TimeEdit::Clear()
{
    setTime(QTime(0, 0));
    m_setShown = QTime();
}

void TimeEdit::showPicker()
{
    // Any picker already open is closed first. The destroyed handler clears m_picker only if it
    // still points to this picker, because a newer one may already be stored by then.
    if (m_picker)
        m_picker->close();
    auto* picker = new TimePicker(this);
    m_picker = picker;
    connect(picker, &QObject::destroyed, this, [this, picker]() {
        if (m_picker == picker)
            m_picker = nullptr;
    });
    picker->adjustSize();
    picker->move(mapToGlobal(QPoint(0, height())));
    picker->show();
}

void TimeEdit::resizeEvent(QResizeEvent* event)
{
    QTimeEdit::resizeEvent(event);
    // A square arrow 4 pixels shorter than the edit, inset 2 pixels: at height 24 it is 20 by 20
    // at x = width - 22.
    const int side = height() - 4;
    m_arrow->setGeometry(width() - side - 2, 2, side, side);
}

void TimeEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down and F4 open the picker, as they open a combo box's list.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showPicker();
        return;
    }
    QTimeEdit::keyPressEvent(event);
}
