#pragma once
// The register's cases on the server as the case form and the case list use them:
// one case loaded, added, changed or deleted through the client's connection, and
// the name of a bite place. Every call is synchronous; none throws. A failure
// comes back with a reason for the user, never as success.

#include <cstdint>
#include <memory>
#include <string>

#include "records/data_records.h"

// What a write to the server came to.
struct CaseWrite {
    bool ok = false;
    std::string reason; // when not ok: what failed, for the user (Russian)
};

// The case with this ID; ID 0 and empty fields when the server has none or did
// not answer.
std::unique_ptr<TSQLRecs> LoadCase(std::int64_t id);

// Adds `record` as a new case; on success its ID is the new case's.
CaseWrite AddCase(TSQLRecs& record);
// Stores every simple field of `record` over the case of its ID.
CaseWrite UpdateCase(TSQLRecs& record);
// Deletes the case: first the "blob" method call DELETE root/Recs/<ID>/blob, whose
// answer does not matter, then DELETE root/Recs/<ID>, which must succeed.
CaseWrite DeleteCase(std::int64_t id);

// The name of the bite-place dictionary entry with this ID; empty when there is
// none (or the server did not answer).
std::string BitePlaceName(std::int32_t id);

// What the last failed request of the client came to, for the user.
std::string LastFailureReason();
