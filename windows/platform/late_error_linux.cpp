/*
 * Reports a late failure as one prefixed line on standard error.
 */
#include "windows/platform/late_error.h"

#include <cstdio>

void TellLateError(const std::string& text) { std::fprintf(stderr, "trimelon: %s\n", text.c_str()); }
