#pragma once
// Deterministic demo data: organisations with their users, the dictionary of bite
// places, cases, daily marks, stocks and treatments.

#include <cstdint>

#include "devserver/store.h"

namespace devserver {

struct DemoSize {
    int organisations = 40;
    int cases = 20000;
    std::uint64_t seed = 2015;
};

// Fills an empty register (no organisations yet) in one transaction; does nothing
// when organisations exist already. The same size and seed give the same data,
// except that the years reach up to the current one. True when it made data.
bool GenerateDemoData(Store& store, const DemoSize& size);

} // namespace devserver
