#pragma once
// Whether a request asks the server for a compressed answer.
//
// A compressed answer pays where the link is slower than the server's compressor and
// costs where it is faster: on the loopback, to a server beside the client or over a
// fast LAN, the server spends longer packing a large answer than the link would take
// to carry it whole. In the automatic mode the choice follows the throughput measured
// on the earlier answers of the same transport:
// - before any answer large enough to measure: no compression when the server is on
//   this machine (the loopback or one of its own addresses), compression otherwise;
// - an answer that came whole measures the link: compression is asked for while that
//   throughput is below FastLinkBytesPerSecond;
// - a compressed answer that still crossed the link at FastLinkBytesPerSecond or more
//   shows a fast link: compression is no longer asked for;
// - a compressed answer that crossed slower tells the link's speed only as a lower
//   bound (the server's compressor or our own decoding may have held it back), so
//   when its decoded content came at FastLinkBytesPerSecond or more, a later answer
//   is asked for whole now and then to measure the link again: after
//   FirstProbeAfter such answers, then twice as many each time the link was slow.
// Answers of less than MinMeasuredBytes on the link measure nothing (their time is
// latency, not throughput). Not thread-safe: one transport, one caller at a time.

#include <optional>

enum class CompressionMode {
    Auto, // the choice above (the default)
    On,   // every request asks for compression
    Off,  // no request asks for it
};

// What one answer showed of the link.
struct AnswerFigures {
    double wireBytes = 0;       // the body's bytes as they crossed the link
    double contentBytes = 0;    // the body's bytes after decoding
    double transferSeconds = 0; // from the answer's first byte to its last
    bool compressed = false;    // it came with a Content-Encoding
    bool serverOnThisMachine = false;
};

class CompressionChoice {
public:
    // 30 MB/s (240 Mbit/s): below it, even a slow compressor (zlib's default level,
    // about 50 MB/s here) saves more time on the link than it spends.
    static constexpr double FastLinkBytesPerSecond = 30e6;
    static constexpr double MinMeasuredBytes = 128 * 1024;
    static constexpr int FirstProbeAfter = 16;
    static constexpr int LongestProbeInterval = 1024;

    explicit CompressionChoice(CompressionMode mode = CompressionMode::Auto) : m_mode(mode) { }

    CompressionMode Mode() const { return m_mode; }
    // What is known of the server's place before any answer (its address is the
    // loopback's); every answer says it again.
    void NoteServerOnThisMachine(bool onThisMachine) { m_serverOnThisMachine = onThisMachine; }
    // Whether the next request asks for a compressed answer.
    bool AskForCompression() const;
    // Takes what an answer showed (also one the server sent unasked or uncompressed).
    void Record(const AnswerFigures& answer);

private:
    CompressionMode m_mode;
    std::optional<bool> m_serverOnThisMachine; // unknown before the first answer
    std::optional<bool> m_compress;            // the measured choice; none before a measurement
    bool m_probeNext = false;                  // the next answers are asked for whole, to measure the link
    int m_slowPackedAnswers = 0; // compressed answers since the last probe that could hide a fast link
    int m_probeAfter = FirstProbeAfter;
};
