/*
 * Widget-free rules of the case form: which address inputs show for a bite-place index, how text,
 * date and time inputs are judged, how a date and a time join, and which organisation a new case
 * takes.
 */
#include "windows/pages/case_form_rules.h"

#include <cmath>

BitePlaceInputs BitePlaceInputsFor(int i)
{
    BitePlaceInputs shown;
    // Example: index 7 is outside this set, so house and flat start shown; the check below then
    // hides only its flat.
    const bool noAddress = i == 2 || i == 3 || i == 6 || (i >= 8 && i <= 15);
    shown.house = !noAddress;
    shown.flat = !noAddress;
    shown.street = !(i == 6 || i == 8 || i == 9);
    if (i == 7)
        shown.flat = false;
    return shown;
}

FrameState TextState(bool empty, bool optional)
{
    if (!empty)
        return FrameState::Valid;
    return optional ? FrameState::Neutral : FrameState::Invalid;
}

FrameState DateState(TDateTime day, bool optional, TDateTime today)
{
    // Only the whole day counts; the time part of both the day and today is dropped.
    const double whole = std::floor(day);
    if (optional && whole == 0)
        return FrameState::Neutral;
    if (whole == 0 || DecodeDateTime(whole).year <= 1900 || whole > std::floor(today))
        return FrameState::Invalid;
    return FrameState::Valid;
}

FrameState TimeState(TDateTime timeOfDay)
{
    // Keeps the fraction of a day: 0.5 is 12:00, which is 43200 seconds.
    const double fraction = timeOfDay - std::floor(timeOfDay);
    // A time edit holds whole minutes; anything under half a second is midnight.
    return fraction * 86400.0 < 0.5 ? FrameState::Invalid : FrameState::Valid;
}

TDateTime JoinDateAndTime(TDateTime day, TDateTime timeOfDay)
{
    return std::floor(day) + (timeOfDay - std::floor(timeOfDay));
}

std::int32_t NewCaseMO(std::int32_t currentMO) { return currentMO > 0 ? currentMO : 0; }
