#pragma once

#include <string>

#include "tests/support/scratch_folder.h"

namespace trimelon::testing {

// The certificates of TLS tests, made by scripts/make-test-certs.sh in a scratch
// folder of their own (removed with the object): a local authority "ca.pem", the
// server certificates "server.pem" (127.0.0.1 and localhost), "expired.pem",
// "wronghost.pem", "unknown.pem" (another authority), each with its ".key", and
// the pins "server.pin" and "other.pin". Throws std::runtime_error when the script
// fails.
class TestCertificates {
public:
    TestCertificates();

    std::string file(const std::string& name) const { return m_folder.file(name); }
    // The first line of a pin file.
    std::string pin(const std::string& name) const;
    // The development server's arguments for serving https with NAME.pem and NAME.key.
    std::string certFile(const std::string& name) const { return file(name + ".pem"); }
    std::string keyFile(const std::string& name) const { return file(name + ".key"); }

private:
    ScratchFolder m_folder{"trimelon-certs"};
};

} // namespace trimelon::testing
