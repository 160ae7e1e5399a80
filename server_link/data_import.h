#pragma once
// Initial data import from the semicolon-separated files of the data folder:
// users ("logins.csv"), medical organisations ("MO.csv") and bite places
// ("mestoukusa.csv"). A file with a byte-order mark is read in its encoding, one
// without it as Windows-1251. The first line is a header.

#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

class TSQLHttpClient;

// Lines with fewer values than the import reads are skipped and counted.
struct TImportResult {
    int lines = 0;   // data lines read (header excluded)
    int skipped = 0; // short lines skipped
};

// Adds or updates one record of `prototype`'s table per data line, finding an
// earlier row by `keyField` = value 0. Values map onto the fields in wire order,
// upper-cased. Sent in one batch. A missing file throws std::runtime_error.
TImportResult ImportCSV(TSQLHttpClient& client, const TSQLRecord& prototype, const std::string& fileName,
                        const std::string& keyField, int rowsPerTransaction, bool quoted);
// Adds one user per data line (display name; logon name; password; group ID;
// organisation ID; role), in one batch. A missing file or a value that is no
// integer throws.
TImportResult ImportLogins(TSQLHttpClient& client, const std::string& fileName);

// Helpers of the import, usable on their own.
// The file's text as UTF-8 (byte-order mark decides, else Windows-1251).
std::string DecodeImportText(std::string_view bytes);
// Lines split at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitImportLines(std::string_view text);
