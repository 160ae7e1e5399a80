#pragma once
// Why the last call of a REST client failed, as a line the message window shows.

#include <string>

class TSQLHttpClient;

// The reason of the client's last failed exchange, in Russian: no answer, or the
// server's error status with its own words.
std::string ServerFailureReason(const TSQLHttpClient& client);

// True when the client's last call did not get a good answer (so an empty result
// is no proof that the server holds nothing).
bool LastCallFailed(const TSQLHttpClient& client);
