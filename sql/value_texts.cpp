#include "sql/value_texts.h"

int TwoDigitYearCenturyWindow = 99;

int ExpandTwoDigitYear(int twoDigitYear, int, int) { return twoDigitYear; }
std::string DateTimeToText(bool, TDateTime) { return {}; }
std::string NowToText(bool) { return {}; }
std::string DateTextToText(std::string_view, bool) { throw EConvertError("not available yet"); }
std::string FloatToText(std::uint8_t, float) { return {}; }
std::string VersionToText(float) { return {}; }
