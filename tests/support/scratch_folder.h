#pragma once

#include <string>

namespace trimelon::testing {

// A new empty folder "<prefix>-<random>" in the system's folder for temporary
// files (/tmp, or $TMPDIR; under Wine the prefix's Temp); its path. Throws
// std::runtime_error when none can be made.
std::string MakeScratchFolder(const std::string& prefix);

// A fresh folder (MakeScratchFolder) for one test, removed with everything in it when the
// object goes. Throws std::runtime_error when none can be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "trimelon-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Without a trailing slash.
    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes a config.xml into the folder that points the client at 127.0.0.1:port
// for the organisation moId, in the shortest form the client reads (not the form
// it writes itself, so that a rewrite by the client shows).
void WriteMinimalConfig(const std::string& folder, const std::string& port, int moId = 0);

// The text WriteMinimalConfig writes.
std::string MinimalConfigText(const std::string& port, int moId);

} // namespace trimelon::testing
