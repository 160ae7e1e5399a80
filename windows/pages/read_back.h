#pragma once
// Reading back an add whose outcome the client does not know. The add went out and
// no readable answer came back (the connection dropped, a proxy answered, the
// answer stalled), so the server may hold the new row or not; sending it again
// could store it twice. Right after such an add the client looks on the server
// for the row it sent and tells what it found.

#include <QString>
#include <string>

#include "server_link/server_failure.h"

class TSQLRecord;

enum class RowRead {
    Found,   // the row is in the record
    Missing, // the server answered: there is no such row
    Failed,  // the server refused or did not answer: nothing is known
};

// Loads the first row of the record's table that matches `where` (its values
// bound inline) into `record`.
RowRead ReadRow(TSQLRecord& record, const std::string& where);

// What an add of unknown outcome came to.
struct AddReadBack {
    RowRead row = RowRead::Failed; // Found: stored (the record holds the row); Missing: not
                                   // stored; Failed: the look-up failed as well
    ServerFailure add;             // why the add's outcome was unknown
    ServerFailure lookUp;          // why the look-up failed (row Failed)
};

// Call right after the add whose outcome is unknown (the server link's client
// still holds its failure): looks for the sent row by `where` into `record`.
AddReadBack ReadBackAdd(TSQLRecord& record, const std::string& where);

// How one kind of write words the three outcomes, each a whole line.
struct AddTexts {
    QString stored;    // "Отметка поставлена."
    QString notStored; // "Отметка не поставлена."
    QString unknown; // "Отметка: сервер не подтвердил, что она поставлена."
    QString what; // what was looked for, as in "Проверка нашла отметку на сервере."
};

// Tells the read-back in the message window, the add's reason on the second line:
//   Found, under "Внимание":  stored / reason / "Проверка нашла <what> на сервере."
//   Missing, under "Ошибка!": notStored / reason / "Проверка не нашла <what> на сервере."
//   Failed, under "Ошибка!":  unknown / reason, with the line that the change may
//                             or may not have been stored / "Проверить это на сервере
//                             не удалось." / why
// A look-up that found the session ended renews the session instead.
void ShowReadBack(const AddReadBack& readBack, const AddTexts& texts);
