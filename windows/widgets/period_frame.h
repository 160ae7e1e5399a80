#pragma once
// The period frame: a date basis and the first and last day of a period, with
// "Сегодня" and "Неделю" shortcuts. The frame does not check the period: a first
// day after the last goes to the report as it stands.

#include <QWidget>

#include "records/date_time.h"
#include "reports/report_kinds.h"
#include "windows/widgets/day_edit.h"

class QComboBox;
class QLabel;
class QToolButton;

class TfrOP : public QWidget {
    Q_OBJECT
public:
    explicit TfrOP(QWidget* parent = nullptr);

    // Both dates to today.
    void btnTodayClick();
    // The first day a week ago (the same weekday), the last day today.
    void btnWeekClick();

    // The selected basis (by the index of the selected item) and the two days as
    // whole days, read at the moment of the call.
    DateBasis Basis() const;
    TDateTime FirstDay() const;
    TDateTime LastDay() const;

    QComboBox* cbbOPSelector;
    QLabel* lblS;
    DayEdit* dedtBegin;
    QLabel* lblPO;
    DayEdit* dedtEnd;
    QToolButton* btnToday;
    QToolButton* btnWeek;
};

// The first-day edit gets 1 January of the current year, the last-day edit today.
void ResetPeriod(QDateEdit* firstDay, QDateEdit* lastDay);

// The three basis texts of the period frames, in basis-code order.
QList<QString> BasisTexts();
