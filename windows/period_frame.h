#pragma once
// The period frame: a date basis and the first and last day of a period, with
// "Сегодня" and "Неделю" shortcuts. The frame does not check the period: a first
// day after the last goes to the report as it stands.

#include <QDateTime>
#include <QWidget>
#include <functional>

#include "records/date_time.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QToolButton;

// The current date and time of the frames; tests set a fixed clock. An empty
// function restores the system clock.
namespace PeriodClock {
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
QDateTime now();
}  // namespace PeriodClock

class TfrOP : public QWidget {
    Q_OBJECT
public:
    explicit TfrOP(QWidget* parent = nullptr);

    // Both dates to today.
    void btnTodayClick();
    // The first day a week ago (the same weekday), the last day today.
    void btnWeekClick();

    // The selected basis (the index of the selected item) and the two days as whole
    // days, read at the moment of the call.
    int Basis() const;
    TDateTime FirstDay() const;
    TDateTime LastDay() const;

    QComboBox* cbbOPSelector;
    QLabel* lblS;
    QDateEdit* dedtBegin;
    QLabel* lblPO;
    QDateEdit* dedtEnd;
    QToolButton* btnToday;
    QToolButton* btnWeek;
};

// The first-day edit gets 1 January of the current year, the last-day edit today.
void ResetPeriod(QDateEdit* firstDay, QDateEdit* lastDay);

// The day count of a date edit's date (0 for the date 30 December 1899).
TDateTime DateEditDay(const QDateEdit* edit);
