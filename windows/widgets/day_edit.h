#pragma once
// A date edit that can be empty: the date 0 (30 December 1899) is the empty
// date and shows as an empty field. Its calendar carries two buttons under the
// month: "Сегодня" picks today (by DayClock), "Очистить" empties the date.
// Shown as dd.MM.yyyy; the calendar speaks the application's default locale.

#include <QDateEdit>
#include <QDateTime>

#include "records/date_time.h"
#include "windows/platform/seam.h"

// The current date and time of the day edits and the period frames; tests put
// a fixed clock in its place.
namespace DayClock {
Seam<QDateTime()>& seam();
QDateTime now();
} // namespace DayClock

class DayEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DayEdit(QWidget* parent = nullptr);

    // The date as a day count (0: empty).
    TDateTime day() const;
    void setDay(TDateTime day);
    bool isEmpty() const;
    void clear() override;

    // The empty date as the edit holds it.
    static QDate emptyDate() { return QDate(1899, 12, 30); }
};

// The day count of a date edit's date (0 for the date 30 December 1899).
TDateTime DateEditDay(const QDateEdit* edit);
