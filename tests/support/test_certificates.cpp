/*
 * Creates the TLS test files by running scripts/make-test-certs.sh, found under
 * TRIMELON_SOURCE_DIR, into the object's own scratch folder, and reads a pin back as the first
 * line of its file.
 */
#include "tests/support/test_certificates.h"

#include "tests/support/host_command.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace trimelon::testing {

TestCertificates::TestCertificates()
{
    const char* source = std::getenv("TRIMELON_SOURCE_DIR");
    if (!source)
        throw std::runtime_error("TRIMELON_SOURCE_DIR is not set");
    const HostResult made = RunOnHost(
        {"bash", std::string(source) + "/scripts/make-test-certs.sh", m_folder.path()});
    if (made.exitCode != 0)
        throw std::runtime_error("make-test-certs.sh failed: " + made.output);
}

std::string TestCertificates::pin(const std::string& name) const
{
    std::ifstream in(file(name));
    std::string line;
    // A missing or empty file leaves line empty, so an empty pin comes back instead of an error.
    std::getline(in, line);
    return line;
}

} // namespace trimelon::testing
