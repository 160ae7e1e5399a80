/*
 * Builds a strip of controls for choosing a report period: a basis list, first-day and last-day
 * date edits, and Today and Week buttons that fill both edits from PeriodClock. PeriodClock keeps
 * one process-wide clock function, so a test can fix the date read by the buttons, the calendar's
 * Today button and ResetPeriod. Each date edit opens a calendar with its own Today and Clear row.
 * Clear sets the edit to its minimum date, which shows as blank. FirstDay and LastDay read the
 * edits through DateEditDay as day counts from 30 December 1899.
 */
#include "windows/period_frame.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "windows/animation_module.h"
#include "windows/widget_style.h"

namespace PeriodClock {
namespace {
Clock& currentClock()
{
    static Clock clock;
    return clock;
}
}  // namespace

void setClock(Clock clock) { currentClock() = std::move(clock); }

// An empty clock falls through to the system's current date and time; that is the case before any
// setClock, or after setClock with an empty function.
QDateTime now() { return currentClock() ? currentClock()() : QDateTime::currentDateTime(); }
}  // namespace PeriodClock

namespace {

// The calendar of a period date, with the two buttons under the month:
// "Сегодня" picks today, "Очистить" empties the date (the date 0, which the edit
// shows as an empty field and the frame passes on as it stands).
class PeriodCalendar : public QCalendarWidget {
public:
    explicit PeriodCalendar(QDateEdit* edit) : m_buttons(new QHBoxLayout())
    {
        m_buttons->setContentsMargins(4, 4, 4, 4);
        // Today reads PeriodClock when clicked, so a clock set after the edit is built still
        // applies.
        addButton(edit, "btnCalendarToday", QStringLiteral("Сегодня"),
                  []() { return PeriodClock::now().date(); });
        // Clear reads the edit's minimum date at click time; makeDateEdit sets that minimum to 30
        // December 1899, which the edit displays as its blank special value.
        addButton(edit, "btnCalendarClear", QStringLiteral("Очистить"),
                  [edit]() { return edit->minimumDate(); });
        // The button row goes under the month only when the calendar's own layout is a box layout;
        // the size hints below count its height either way.
        if (auto* layout = qobject_cast<QBoxLayout*>(this->layout()))
            layout->addLayout(m_buttons);
    }

    // The popup takes the calendar's size hint, which knows only the month.
    QSize sizeHint() const override { return withButtons(QCalendarWidget::sizeHint()); }
    QSize minimumSizeHint() const override { return withButtons(QCalendarWidget::minimumSizeHint()); }

private:
    // Adds the row's hinted height to a month-only size, so a popup sized from the hint leaves
    // room for the buttons.
    QSize withButtons(QSize size) const
    {
        size.rheight() += m_buttons->sizeHint().height();
        return size;
    }

    void addButton(QDateEdit* edit, const char* name, const QString& caption, std::function<QDate()> date)
    {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromUtf8(name));
        button->setText(caption);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_buttons->addWidget(button);
        // The edit is the connection's context, so the connection ends when the edit is destroyed.
        QObject::connect(button, &QToolButton::clicked, edit, [this, edit, date]() {
            edit->setDate(date());
            window()->hide();  // the calendar's popup
        });
    }

    QHBoxLayout* m_buttons;
};

QDateEdit* makeDateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The date 0 (30 December 1899) is the empty date.
    edit->setMinimumDate(QDate(1899, 12, 30));
    // A single space is shown whenever the date equals the minimum; an empty special text would
    // turn the special value off.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setCalendarWidget(new PeriodCalendar(edit));
    edit->setFixedWidth(150);  // 125 at design, with room for the fonts at hand
    WidgetStyle::SetFont(edit, QStringLiteral("Tahoma"), 19);
    return edit;
}

QLabel* makeWhiteLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), 19);
    return label;
}

// Enter in the basis list moves on to the next control, as Tab does.
class EnterMovesOn : public QObject {
public:
    explicit EnterMovesOn(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* widget = static_cast<QWidget*>(watched);
                // Walks the focus chain from the widget and stops at the first fitting control.
                // The walk also ends on a null link or on coming round to the widget again.
                for (QWidget* next = widget->nextInFocusChain(); next != nullptr && next != widget;
                     next = next->nextInFocusChain()) {
                    // A candidate must take Tab focus and be enabled and visible. It must not be a
                    // child of the widget itself, such as an editable combo box's line edit.
                    if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible() &&
                        !widget->isAncestorOf(next)) {
                        next->setFocus(Qt::TabFocusReason);
                        break;
                    }
                }
                // Enter is consumed even when no candidate is found, so the watched widget never
                // sees it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

TfrOP::TfrOP(QWidget* parent) : QWidget(parent)
{
    SetPanelColor(this, QColor(128, 128, 128));
    // With 10-pixel top and bottom margins, the fixed 60-pixel height leaves 40 pixels, which is
    // exactly the buttons' height.
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 10, 10, 10);
    layout->setSpacing(10);

    cbbOPSelector = new QComboBox(this);
    cbbOPSelector->setObjectName(QStringLiteral("cbbOPSelector"));
    cbbOPSelector->setMinimumWidth(360);
    WidgetStyle::SetFont(cbbOPSelector, QStringLiteral("Tahoma"), 19);
    new EnterMovesOn(cbbOPSelector);
    lblS = makeWhiteLabel(this, QStringLiteral("lblS"), QStringLiteral("с"));
    dedtBegin = makeDateEdit(this, QStringLiteral("dedtBegin"));
    lblPO = makeWhiteLabel(this, QStringLiteral("lblPO"), QStringLiteral("по"));
    dedtEnd = makeDateEdit(this, QStringLiteral("dedtEnd"));
    btnToday = WidgetStyle::MakeFlatButton(this, QStringLiteral("btnToday"), QStringLiteral("Сегодня"),
                                           QStringLiteral(":/images/today.png"), 21);
    btnWeek = WidgetStyle::MakeFlatButton(this, QStringLiteral("btnWeek"), QStringLiteral("Неделю"),
                                          QStringLiteral(":/images/week.png"), 21);
    for (QToolButton* button : {btnToday, btnWeek}) {
        button->setFixedSize(130, 40);
        button->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
    }

    // Stretch 1 hands the basis list all the width the fixed-width dates and buttons leave, beyond
    // its 360-pixel minimum.
    layout->addWidget(cbbOPSelector, 1);
    layout->addWidget(lblS);
    layout->addWidget(dedtBegin);
    layout->addWidget(lblPO);
    layout->addWidget(dedtEnd);
    layout->addSpacing(5);
    layout->addWidget(btnToday);
    layout->addWidget(btnWeek);

    connect(btnToday, &QToolButton::clicked, this, &TfrOP::btnTodayClick);
    connect(btnWeek, &QToolButton::clicked, this, &TfrOP::btnWeekClick);
}

void TfrOP::btnTodayClick()
{
    const QDate today = PeriodClock::now().date();
    dedtBegin->setDate(today);
    dedtEnd->setDate(today);
}

void TfrOP::btnWeekClick()
{
    // Subtracting 7 days keeps the weekday: a Wednesday the 10th gives the 3rd to the 10th, eight
    // days counting both ends.
    const QDateTime now = PeriodClock::now();
    dedtBegin->setDate(now.addDays(-7).date());
    dedtEnd->setDate(now.date());
}

// -1 when the list is empty or has no current item.
int TfrOP::Basis() const { return cbbOPSelector->currentIndex(); }

TDateTime TfrOP::FirstDay() const { return DateEditDay(dedtBegin); }

TDateTime TfrOP::LastDay() const { return DateEditDay(dedtEnd); }

void ResetPeriod(QDateEdit* firstDay, QDateEdit* lastDay)
{
    const QDate today = PeriodClock::now().date();
    firstDay->setDate(QDate(today.year(), 1, 1));
    lastDay->setDate(today);
}

// Counts days from 30 December 1899 to the edit's date. That day gives 0, the blank date, and 1
// January 1900 gives 2. The result has no time of day.
TDateTime DateEditDay(const QDateEdit* edit)
{
    const QDate date = edit->date();
    return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(date));
}
