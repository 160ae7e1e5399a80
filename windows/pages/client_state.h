#pragma once
// The account state the pages share: which organisation is logged in, which page
// switch came last, how the case list is ordered and which reporting year it
// shows. The main window holds one and hands it to the pages that use it; a test
// makes its own.

#include <QString>
#include <cstdint>
#include <string>

#include "server_link/globals.h"

struct ClientState {
    // By default the organisation is the server link's, which the login sets.
    explicit ClientState(std::int32_t& organisation = ::CurrentMO) : CurrentMO(organisation) { }

    // The current organisation: 0 none, -1 the supervising account "РПН".
    std::int32_t& CurrentMO;
    // Tag of the last button that went through page switching; 0 until the first.
    std::uint8_t CurrentMode = 0;
    // ORDER BY clause of the case list.
    std::string OrderBy;
    // The reporting year as the settings page shows it ("Все года" or a year).
    QString CurrentYear;
    // Why the stored reporting year could not be read (the settings page's load);
    // empty once it is read. While it is set, CurrentYear is not the stored year,
    // and the lists that filter by it ask the window to read it again first.
    QString CurrentYearFailure;
};
