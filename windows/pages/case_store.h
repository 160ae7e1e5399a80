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
    std::string reason;   // when not ok: what failed, for the user (Russian)
    bool unknown = false; // not ok, and the server may have stored the change all the same
};

// The case with this ID; ID 0 and empty fields when the server has none or did
// not answer.
std::unique_ptr<TSQLRecs> LoadCase(std::int64_t id);

// The case of a row of the case list (TSQLRecs::GetCurrent, which throws for a
// row outside the list). `failure` gets the reason when the server did not give
// the case; it is empty when the case was loaded or the server has none.
std::unique_ptr<TSQLRecs> CaseAtListRow(int row, std::string& failure);

// Adds `record` as a new case; on success its ID is the new case's. Its Created
// is the server's time (as the client keeps it) stamped just before it went out.
CaseWrite AddCase(TSQLRecs& record);
// The condition that finds again a case AddCase sent: the same organisation,
// names, birth date and attack and removal times, created since the case went out
// by the server's clock (its Created, which the client stamps from its copy of
// that clock, less a few seconds in case the server stamps it itself and the copy
// runs ahead); the newest first.
std::string AddedCaseCondition(const TSQLRecs& sent);
// Stores every simple field of `record` over the case of its ID.
CaseWrite UpdateCase(TSQLRecs& record);
// Deletes the case: first the "blob" method call DELETE root/Recs/<ID>/blob, then
// DELETE root/Recs/<ID>; each must succeed, and a failed blob call leaves the
// case as it is.
CaseWrite DeleteCase(std::int64_t id);

// The name of the bite-place dictionary entry with this ID; empty when there is
// none (or the server did not answer).
std::string BitePlaceName(std::int32_t id);
