#pragma once
// The rules of the case form that depend on no widget: which address inputs a
// bite place shows, how each kind of input is judged by the validation, and the
// organisation a new case is filed under.

#include <cstdint>

#include "records/date_time.h"

// Which of the street, house and flat inputs the bite place at a list index shows
// (-1 for no place selected).
struct BitePlaceInputs {
    bool street = true;
    bool house = true;
    bool flat = true;
};
BitePlaceInputs BitePlaceInputsFor(int index);

// The list index a new case starts with (the dictionary's tenth entry).
inline constexpr int NewCaseBitePlaceIndex = 9;

// What the validation makes of one input; each state has its frame colour.
enum class FrameState {
    Neutral, // not judged (also an optional input left empty)
    Valid,
    Invalid,
};

// A text input (combo box, edit, memo): an empty text is invalid unless the input
// is optional; any other text, blanks included, is valid.
FrameState TextState(bool empty, bool optional);
// A date input holding `day` (0 for no date), judged on `today`: an optional input
// without a date is left neutral; otherwise no date, a year of 1900 or earlier, or
// a day after today is invalid (today itself is valid).
FrameState DateState(TDateTime day, bool optional, TDateTime today);
// A time input: 00:00 (also an empty one) is invalid, optional or not.
FrameState TimeState(TDateTime timeOfDay);

// The date-time stored for a date input's whole day and a time input's time of
// day (the validation has made sure that the date is set).
TDateTime JoinDateAndTime(TDateTime day, TDateTime timeOfDay);

// The organisation a new case is filed under: the current organisation when it
// names one (above 0), else 0 (the supervisors' accounts).
std::int32_t NewCaseMO(std::int32_t currentMO);
