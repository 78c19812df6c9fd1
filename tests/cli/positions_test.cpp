// Frame positions and ranges of the command line on a document of 50
// frames of 26.12 ms (1.306 s): frame numbers and times to frames, and
// every refusal with its reason in the user's words.
#include <gtest/gtest.h>

#include <string>

#include "cli/positions.h"
#include "tests/document/document_fixture.h"

namespace miravel::cli {
namespace {

class Positions : public ::testing::Test {
protected:
    // The document holds all 50 frames, 0 to 49, so frame 49 is the last and 50 lies one past it.
    void SetUp() override { doc_.Add(source_, 0, 49); }
    Source source_{50, "a.mp3"};
    TestDocument doc_;
    // Refusals name the document by this name, a.mp3.
    const DocumentName name_{doc_, "a.mp3"};
};

constexpr const char* kPastTheEnd = "(50 frames, 0 to 49, 00:01.306 long)";

TEST_F(Positions, FrameNumbersAndTimesNameFramesOrAreRefusedWithTheirReason) {
    const struct {
        const char* text;
        bool endAllowed;
        // A value of -1 means the text is refused with `reason`; any other value is the frame
        // expected.
        int frame;  // -1: refused with `reason`
        std::string reason;
    } cases[] = {
        {"0", false, 0, ""},
        {"49", false, 49, ""},
        {"50", false, -1, std::string("50 lies past the end of a.mp3 ") + kPastTheEnd},
        {"50", true, 50, ""},
        {"51", true, -1, "51 lies past the end of a.mp3 (50 frames, positions 0 to 50, 00:01.306 long)"},
        {"99999999999999999999999", false, -1,
         std::string("99999999999999999999999 lies past the end of a.mp3 ") + kPastTheEnd},
        // The frame playing at that time: frame 1 plays from 26 ms to 52 ms.
        {"00:00.000", false, 0, ""},
        {"00:00.030", false, 1, ""},
        {"00:00:01.305", false, 49, ""},
        {"00:01.306", true, -1, std::string("00:01.306 lies past the end of a.mp3 ") + kPastTheEnd},
        {"1:2", false, -1, "'1:2' is neither a frame number nor a time (mm:ss.mmm or hh:mm:ss.mmm)"},
        {"00:60.000", false, -1, "'00:60.000' is neither a frame number nor a time (mm:ss.mmm or hh:mm:ss.mmm)"},
        {"1e3", false, -1, "'1e3' is neither a frame number nor a time (mm:ss.mmm or hh:mm:ss.mmm)"},
        {"", false, -1, "a frame number or a time is missing"},
    };
    // With endAllowed, 50 (one past the last frame) is accepted, and the refusal of 51 then reads
    // "positions 0 to 50". Times name the frame that is playing: 30 ms / 26.12 ms = 1.15 gives
    // frame 1, and 1305 ms gives 49.96, so frame 49. 00:01.306 is exactly 50 × 26.12 ms and is
    // refused even with endAllowed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<uint32_t> at = ParsePosition(name_, c.text, c.endAllowed);
        if (c.frame >= 0) {
            ASSERT_TRUE(at) << at.failure().reason;
            EXPECT_EQ(*at, static_cast<uint32_t>(c.frame));
        } else {
            ASSERT_FALSE(at);
            // Every refusal is of kind BadInput, whatever its reason.
            EXPECT_EQ(at.failure().kind, FailureKind::BadInput);
            EXPECT_EQ(at.failure().reason, c.reason);
        }
    }
}

// A range's ends may mix a time and a frame number: 00:00.030-2 gives frames 1 to 2.
TEST_F(Positions, RangesNeedTwoEndsInOrderInsideTheDocument) {
    const struct {
        const char* text;
        FrameRange range;
        std::string reason;  // empty: `range`
    } cases[] = {
        {"3-7", {3, 7}, ""},
        {"5-5", {5, 5}, ""},
        {"00:00.030-2", {1, 2}, ""},
        {"7-3", {}, "not a range: its end 3 lies before its start 7"},
        {"5", {}, "not a range A-B (two frame numbers or times joined by -)"},
        {"3-", {}, "a frame number or a time is missing"},
        {"x-60", {}, "'x' is neither a frame number nor a time (mm:ss.mmm or hh:mm:ss.mmm)"},
        {"3-50", {}, std::string("50 lies past the end of a.mp3 ") + kPastTheEnd},
    };
    // Each end is checked as a position, so a missing or unreadable end reports the position's own
    // reason, and an end of 50 is refused as past the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<FrameRange> range = ParseRange(name_, c.text);
        // An empty reason means the text must give `range`.
        if (c.reason.empty()) {
            ASSERT_TRUE(range) << range.failure().reason;
            EXPECT_EQ(*range, c.range);
        } else {
            ASSERT_FALSE(range);
            EXPECT_EQ(range.failure().reason, c.reason);
        }
    }
}

}  // namespace
}  // namespace miravel::cli
