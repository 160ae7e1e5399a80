/*
 * Record updates the auto-mode state from each answer, and AskForCompression reads it, so every
 * recorded answer decides how the next request asks.
 */
#include "server_link/compression_choice.h"

#include <algorithm>

bool CompressionChoice::AskForCompression() const
{
    switch (m_mode) {
    case CompressionMode::On: return true;
    case CompressionMode::Off: return false;
    case CompressionMode::Auto: break;
    }
    // A pending probe asks for the answer whole, ahead of the measured choice.
    if (m_probeNext)
        return false;
    if (m_compress)
        return *m_compress;
    // Before any measurement, compress unless the server is known to be on this machine; an
    // unknown place counts as remote.
    return !m_serverOnThisMachine.value_or(false);
}

void CompressionChoice::Record(const AnswerFigures& answer)
{
    if (m_mode != CompressionMode::Auto)
        return;
    m_serverOnThisMachine = answer.serverOnThisMachine;
    if (answer.wireBytes < MinMeasuredBytes || answer.transferSeconds <= 0)
        return;
    const double wireRate = answer.wireBytes / answer.transferSeconds;
    if (!answer.compressed) {
        // the link's own speed
        const bool slow = wireRate < FastLinkBytesPerSecond;
        // Each probe that finds the link slow doubles the interval: 16, 32, 64 and so on up to
        // 1024; a fast link sets it back to 16.
        if (m_probeNext && slow)
            m_probeAfter = std::min(m_probeAfter * 2, LongestProbeInterval);
        else if (!slow)
            m_probeAfter = FirstProbeAfter;
        m_compress = slow;
        m_probeNext = false;
        m_slowPackedAnswers = 0;
        return;
    }
    if (wireRate >= FastLinkBytesPerSecond) {
        m_compress = false;
        m_slowPackedAnswers = 0;
        return;
    }
    m_compress = true;
    const double contentRate = answer.contentBytes / answer.transferSeconds;
    // Only slow compressed answers whose decoded content came fast count toward the next probe.
    if (contentRate >= FastLinkBytesPerSecond && ++m_slowPackedAnswers >= m_probeAfter) {
        m_probeNext = true;
        m_slowPackedAnswers = 0;
    }
}
