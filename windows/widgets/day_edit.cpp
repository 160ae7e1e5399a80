/*
 * Makes a date edit that can be empty and converts its date to and from a day count. The minimum
 * date is the empty date, and a minimum date shows as the blank special-value text. Day counts are
 * measured from that same date. A custom calendar adds two buttons that set the edit's date and
 * hide the popup. DayClock supplies "today" through a seam that tests can replace.
 */
#include "windows/widgets/day_edit.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QToolButton>
#include <cmath>
#include <functional>

namespace DayClock {
Seam<QDateTime()>& seam()
{
    // The default clock reads the system time; it is made on first call.
    static Seam<QDateTime()> clock([]() { return QDateTime::currentDateTime(); });
    return clock;
}

QDateTime now() { return seam()(); }
} // namespace DayClock

namespace {

// The calendar of a day edit, with the two buttons under the month.
class DayCalendar : public QCalendarWidget {
public:
    explicit DayCalendar(QDateEdit* edit) : m_buttons(new QHBoxLayout())
    {
        m_buttons->setContentsMargins(4, 4, 4, 4);
        addButton(edit, "btnCalendarToday", QStringLiteral("Сегодня"),
                  []() { return DayClock::now().date(); });
        addButton(edit, "btnCalendarClear", QStringLiteral("Очистить"),
                  []() { return DayEdit::emptyDate(); });
        if (auto* layout = qobject_cast<QBoxLayout*>(this->layout()))
            layout->addLayout(m_buttons);
    }

    // The popup takes the calendar's size hint, which knows only the month.
    QSize sizeHint() const override { return withButtons(QCalendarWidget::sizeHint()); }
    QSize minimumSizeHint() const override { return withButtons(QCalendarWidget::minimumSizeHint()); }

private:
    QSize withButtons(QSize size) const
    {
        // The button row's height is added to the month view's hint: a 200-pixel month plus a
        // 30-pixel row gives 230.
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
        QObject::connect(button, &QToolButton::clicked, edit, [this, edit, date]() {
            edit->setDate(date());
            window()->hide(); // the calendar's popup
        });
    }

    QHBoxLayout* m_buttons;
};

} // namespace

DayEdit::DayEdit(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The empty date is the lowest date, so it shows the special-value text (a blank) instead of
    // 30.12.1899.
    setMinimumDate(emptyDate());
    setSpecialValueText(QStringLiteral(" "));
    setCalendarWidget(new DayCalendar(this));
}

TDateTime DayEdit::day() const { return DateEditDay(this); }

// Day counts are floored before counting from the empty date: 45000.75 gives day 45000.
void DayEdit::setDay(TDateTime day) { setDate(emptyDate().addDays(static_cast<qint64>(std::floor(day)))); }

bool DayEdit::isEmpty() const { return date() == emptyDate(); }

void DayEdit::clear() { setDate(emptyDate()); }

TDateTime DateEditDay(const QDateEdit* edit)
{
    // daysTo counts forward from the empty date, so the empty date gives 0 and the next day gives
    // 1.
    return static_cast<TDateTime>(DayEdit::emptyDate().daysTo(edit->date()));
}
