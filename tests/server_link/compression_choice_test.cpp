// The choice whether a request asks for a compressed answer: what each mode asks,
// and in the automatic mode the choice that follows the throughputs measured on
// earlier answers, including the occasional whole answer that measures the link
// again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server_link/compression_choice.h"

namespace {

constexpr double MB = 1e6;

// An answer that came whole: `bytes` at `bytesPerSecond`.
AnswerFigures Whole(double bytes, double bytesPerSecond, bool onThisMachine = false)
{
    return {bytes, bytes, bytes / bytesPerSecond, false, onThisMachine};
}

// A compressed answer of `content` bytes, a tenth of them on the link at
// `wireBytesPerSecond`.
AnswerFigures Packed(double content, double wireBytesPerSecond)
{
    const double wire = content / 10;
    return {wire, content, wire / wireBytesPerSecond, true, false};
}

// The list of 20,000 cases: 16 MB whole, 1.6 MB compressed.
constexpr double List = 16 * MB;
// Link speeds in bytes per second.
constexpr double Loopback = 3000 * MB;
constexpr double OneGbit = 118 * MB;
constexpr double HundredMbit = 11.8 * MB;
constexpr double TenMbit = 1.18 * MB;
// A compressed answer our own decoding held back (about 450 MB/s of content).
constexpr double DecodeBound = 45 * MB;

struct Step {
    AnswerFigures answer;
    int times;     // recorded this many times
    bool askAfter; // what the next request asks for
};

struct Case {
    const char* name;
    CompressionMode mode;
    bool askFirst; // before any answer
    std::vector<Step> steps;
    std::optional<bool> onMachine = std::nullopt; // told before any answer (the host's address)
};

TEST(CompressionChoice, FollowsTheModeAndTheMeasuredThroughput)
{
    const AnswerFigures timestamp = Whole(12, 1 * MB);
    const AnswerFigures localTimestamp = Whole(12, 1 * MB, true);
    const Case cases[] = {
        {"on asks always, whatever the link",
         CompressionMode::On,
         true,
         {{Whole(List, Loopback, true), 1, true}, {Packed(List, DecodeBound), 3, true}}},
        {"off never asks, whatever the link",
         CompressionMode::Off,
         false,
         {{Whole(List, TenMbit), 1, false}, {Packed(List, TenMbit), 40, false}}},
        {"auto asks a remote server before anything is measured",
         CompressionMode::Auto,
         true,
         {{timestamp, 5, true}}},
        {"auto asks no server on this machine before anything is measured",
         CompressionMode::Auto,
         true,
         {{localTimestamp, 1, false}, {Whole(100 * 1024, 1 * MB, true), 3, false}}},
        {"auto knows the loopback by its address",
         CompressionMode::Auto,
         false,
         {{localTimestamp, 1, false}},
         true},
        {"answers under 128 KB measure nothing",
         CompressionMode::Auto,
         true,
         {{Whole(100 * 1024, Loopback), 10, true}, {Packed(1000 * 1024, Loopback), 10, true}}},
        {"an answer without transfer time measures nothing",
         CompressionMode::Auto,
         true,
         {{{List, List, 0, false, false}, 1, true}}},
        {"loopback: whole answers",
         CompressionMode::Auto,
         true,
         {{Whole(List, Loopback), 1, false}, {Whole(List, Loopback), 5, false}}},
        {"1 Gbit/s: whole answers", CompressionMode::Auto, true, {{Whole(List, OneGbit), 1, false}}},
        {"100 Mbit/s: whole answers", CompressionMode::Auto, true, {{Whole(List, HundredMbit), 1, true}}},
        {"10 Mbit/s: whole answers, even to this machine",
         CompressionMode::Auto,
         false,
         {{Whole(List, TenMbit, true), 1, true}, {Packed(List, TenMbit), 5, true}},
         true},
        {"a compressed answer held back by decoding shows a fast link",
         CompressionMode::Auto,
         true,
         {{Packed(List, DecodeBound), 1, false}, {Whole(List, OneGbit), 3, false}}},
        {"a compressed answer at 1 Gbit/s", CompressionMode::Auto, true, {{Packed(List, OneGbit), 1, false}}},
        {"100 Mbit/s compressed stays compressed",
         CompressionMode::Auto,
         true,
         {{Packed(List, HundredMbit), 15, true}}},
        {"the link slows down: compressed again",
         CompressionMode::Auto,
         true,
         {{Whole(List, OneGbit), 3, false}, {Whole(List, HundredMbit), 1, true}}},
        {"the link speeds up under compression",
         CompressionMode::Auto,
         true,
         {{Packed(List, TenMbit), 3, true}, {Packed(List, OneGbit), 1, false}}},
        {"10 Mbit/s compressed is never asked whole",
         CompressionMode::Auto,
         true,
         {{Packed(List, TenMbit), 5000, true}}},
        // compressed content at 118 MB/s could hide a fast link behind a slow compressor
        {"a fast-looking compressed link is measured whole now and then",
         CompressionMode::Auto,
         true,
         {{Packed(List, HundredMbit), CompressionChoice::FirstProbeAfter - 1, true},
          {Packed(List, HundredMbit), 1, false},
          {Whole(100 * 1024, HundredMbit), 2, false}, // too small to measure: still probing
          {Whole(List, HundredMbit), 1, true},        // the link is slow indeed
          {Packed(List, HundredMbit), 2 * CompressionChoice::FirstProbeAfter - 1, true},
          {Packed(List, HundredMbit), 1, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 4 * CompressionChoice::FirstProbeAfter - 1, true},
          {Packed(List, HundredMbit), 1, false}}},
        {"a probe that finds a fast link ends compression",
         CompressionMode::Auto,
         true,
         {{Packed(List, HundredMbit), CompressionChoice::FirstProbeAfter, false},
          {Whole(List, OneGbit), 1, false},
          {Whole(List, OneGbit), 10, false}}},
        {"the probe interval stops growing",
         CompressionMode::Auto,
         true,
         {{Packed(List, HundredMbit), 16, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 32, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 64, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 128, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 256, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 512, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), 1024, false},
          {Whole(List, HundredMbit), 1, true},
          {Packed(List, HundredMbit), CompressionChoice::LongestProbeInterval, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompressionChoice choice(c.mode);
        if (c.onMachine)
            choice.NoteServerOnThisMachine(*c.onMachine);
        EXPECT_EQ(choice.AskForCompression(), c.askFirst);
        int stepNumber = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++stepNumber));
            for (int i = 0; i < step.times; ++i)
                choice.Record(step.answer);
            EXPECT_EQ(choice.AskForCompression(), step.askAfter);
        }
    }
}

} // namespace
