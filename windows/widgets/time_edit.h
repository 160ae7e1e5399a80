#pragma once
// A time-of-day edit that can be empty, with a picker under its arrow button.
//
// The time 00:00 is the empty time: the edit then shows no text, and a cleared
// edit reads as 00:00 (the fraction of a day 0). The edit shows hours and minutes;
// a stored time's seconds are kept, and read back, while the time shown is the
// one the program set. The picker offers the hours and
// minutes with " До  " (before noon), " После " (after noon) and "Установить",
// which takes the picked time into the edit and closes the picker.

#include <QTimeEdit>

#include "records/date_time.h"

class QToolButton;

class TimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr);

    // The time of day as a fraction of a day (0 when empty): the value
    // SetTimeOfDay got while the shown time is still the one it set, else the
    // shown hours and minutes.
    TDateTime TimeOfDay() const;
    // Shows the time-of-day part of `value` (whole days are ignored) in hours and
    // minutes; a value without a time part empties the edit.
    void SetTimeOfDay(TDateTime value);
    // Empties the edit (00:00).
    void Clear();

    // Opens the picker under the edit, starting at the edit's time.
    void showPicker();
    // The open picker, or none (tests drive its buttons).
    QWidget* picker() const { return m_picker; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* m_arrow;
    QWidget* m_picker = nullptr;
    TDateTime m_setTimeOfDay = 0; // the time of day SetTimeOfDay got
    QTime m_setShown;             // what it showed for it; invalid once cleared
};
