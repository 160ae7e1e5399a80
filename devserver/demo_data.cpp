#include "devserver/demo_data.h"

namespace devserver {

void GenerateDemoData(Store&, const DemoSize&) {}

} // namespace devserver
