// Loads and saves during which memory runs out: the allocation seam of the
// slab pools and the frame index (stream/slab_pool.h) fails the n-th
// allocation, for every n from the first to the last of a whole load or
// save of a file spanning several index blocks and table chunks.  Every run
// must either succeed completely or report out of memory: a load yields all
// the frames or an empty document and kStrLoadOutOfMemory; a save writes
// every frame, or fails with kStrSaveOutOfMemory leaving the target and the
// document as they were.  Never a document or a file cut short and taken
// for the whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "stream/slab_pool.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using roundtrip::ReadAll;
using roundtrip::WriteAll;
using test::RecordingUserInterface;

// Two index blocks (1024 entries each) and two table chunks (1000 each):
// the first and a later one of each are allocated.
constexpr int kFrames = 1100;

std::vector<uint8_t> Frames(int count) { return test::BuildFrameRun(0, count, test::DistinctFrame); }

bool Shown(const RecordingUserInterface& ui, StringId id) {
    for (const auto& m : ui.messages)
        if (m.id == id) return true;
    return false;
}

// A scratch folder in memory where there is one (/dev/shm): the save
// sweep saves a few thousand times, and each save flushes its file.
class MemoryScratchDir {
public:
    MemoryScratchDir() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/miravel-oom-XXXXXX";
            if (::mkdtemp(pattern.data())) {
                path_ = pattern;
                break;
            }
        }
    }
    ~MemoryScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    MemoryScratchDir(const MemoryScratchDir&) = delete;
    MemoryScratchDir& operator=(const MemoryScratchDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Disarms the seam however a test ends.
struct SeamGuard {
    ~SeamGuard() { allocation_seam::FailAllocation(0); }
};

// How many allocations `run` makes with the seam counting and failing none.
template <typename Run>
uint64_t CountAllocations(Run run) {
    allocation_seam::FailAllocation(UINT64_MAX);
    run();
    const uint64_t n = allocation_seam::counted.load();
    allocation_seam::FailAllocation(0);
    return n;
}

struct FormCase {
    const char* name;
    bool riffSource;  // the source is a RIFF file read from its index chunk, else a raw file scanned
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class MemoryFault : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        raw_ = dir_.File("source.mp3");
        WriteAll(raw_, Frames(kFrames));
        source_ = raw_;
        if (GetParam().riffSource) {
            source_ = dir_.File("source.wav");
            AudioDocument writer;
            ASSERT_TRUE(writer.Load(raw_));
            ASSERT_TRUE(writer.OnSaveDocument(source_, OutputForm::Riff));
        }
    }
    MemoryScratchDir dir_;
    std::string raw_, source_;
    SeamGuard guard_;
};

TEST_P(MemoryFault, ALoadIsWholeOrReportsOutOfMemory) {
    const uint64_t total = CountAllocations([&] {
        AudioDocument doc;
        ASSERT_TRUE(doc.Load(source_));
    });
    ASSERT_GT(total, static_cast<uint64_t>(kFrames));
    int failedLoads = 0;
    for (uint64_t n = 1; n <= total; ++n) {
        RecordingUserInterface ui;
        AudioDocument doc(ui);
        allocation_seam::FailAllocation(n);
        const bool loaded = doc.Load(source_).ok();
        allocation_seam::FailAllocation(0);
        if (loaded) {
            ASSERT_EQ(doc.GetFrameCount(), static_cast<uint32_t>(kFrames)) << "allocation " << n << " of " << total;
        } else {
            ++failedLoads;
            ASSERT_EQ(doc.GetFrameCount(), 0u) << "allocation " << n;
            ASSERT_TRUE(Shown(ui, kStrLoadOutOfMemory)) << "allocation " << n << ": no out-of-memory message";
        }
    }
    // The seam reached the load.  (Most failures are absorbed: a batch of
    // frame entry cells that comes up one short is no failure.)
    EXPECT_GT(failedLoads, 0);
}

TEST_P(MemoryFault, ASaveIsWholeOrReportsOutOfMemory) {
    const std::vector<uint8_t> expected = Frames(kFrames);
    for (const bool rawOutput : {true, false}) {
        const std::string target = dir_.File(rawOutput ? "target.mp3" : "target.wav");
        const OutputForm form = rawOutput ? OutputForm::Raw : OutputForm::Riff;
        const std::vector<uint8_t> original = {'k', 'e', 'e', 'p'};
        WriteAll(target, original);
        const uint64_t total = CountAllocations([&] {
            AudioDocument doc;
            ASSERT_TRUE(doc.Load(source_));
            allocation_seam::FailAllocation(UINT64_MAX);  // the save alone is counted
            ASSERT_TRUE(doc.OnSaveDocument(dir_.File(rawOutput ? "count.mp3" : "count.wav"), form));
        });
        ASSERT_GT(total, static_cast<uint64_t>(kFrames));
        int failedSaves = 0;
        for (uint64_t n = 1; n <= total; ++n) {
            RecordingUserInterface ui;
            AudioDocument doc(ui);
            ASSERT_TRUE(doc.Load(source_));
            allocation_seam::FailAllocation(n);
            const bool saved = doc.OnSaveDocument(target, form).ok();
            allocation_seam::FailAllocation(0);
            if (saved) {
                ASSERT_EQ(doc.GetFrameCount(), static_cast<uint32_t>(kFrames)) << "allocation " << n;
                if (rawOutput) {
                    ASSERT_TRUE(ReadAll(target) == expected) << "allocation " << n;
                } else {
                    // The frames and the index chunk listing them.
                    AudioDocument reopened;
                    ASSERT_TRUE(reopened.Load(target));
                    ASSERT_EQ(reopened.Form(), OutputForm::Riff) << "allocation " << n;
                    ASSERT_EQ(reopened.GetFrameCount(), static_cast<uint32_t>(kFrames)) << "allocation " << n;
                }
                WriteAll(target, original);
            } else {
                ++failedSaves;
                ASSERT_TRUE(Shown(ui, kStrSaveOutOfMemory)) << "allocation " << n << ": no out-of-memory message";
                ASSERT_TRUE(ReadAll(target) == original) << "allocation " << n << ": the target changed";
                ASSERT_EQ(doc.GetFrameCount(), static_cast<uint32_t>(kFrames)) << "allocation " << n;
                ASSERT_EQ(doc.Path(), source_);
            }
        }
        EXPECT_GT(failedSaves, 0) << (rawOutput ? "raw" : "riff");
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, MemoryFault,
                         ::testing::Values(FormCase{"raw_scanned", false}, FormCase{"riff_from_its_index", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
