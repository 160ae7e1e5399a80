#pragma once

namespace trimelon::testing {

// A loopback TCP port that nobody listens on: bound to learn a free number, then
// closed. Another program could take it in the meantime; on a test machine that
// is rare enough.
int ClosedLoopbackPort();

} // namespace trimelon::testing
