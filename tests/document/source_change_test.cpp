// Saves whose sources are no longer what the document indexed: a file cut
// short, grown, overwritten in place (with its modification time put back,
// so that only its frames tell), replaced by another file of the same
// bytes, and a RIFF file whose index chunk does not match its audio.  Each
// save must fail naming the source (kStrSourceChanged, or for the index
// chunk kStrIndexMismatch), leave the target and the document as they were,
// and never write some other stretch of bytes as the document's frames.
// A play of the changed frames ends with the same message instead of
// playing them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "playback/virtual_wave_output.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using roundtrip::Exists;
using roundtrip::ReadAll;
using roundtrip::WriteAll;
using test::RecordingUserInterface;

constexpr size_t kFrameBytes = 417;

// `count` distinct frames, the first one numbered `first`.
std::vector<uint8_t> Frames(int first, int count) {
    return test::BuildFrameRun(first, count, test::DistinctFrame);
}

bool Shown(const RecordingUserInterface& ui, StringId id, const std::string& argument) {
    for (const auto& m : ui.messages)
        if (m.id == id && m.argument == argument) return true;
    return false;
}

std::string MessageList(const RecordingUserInterface& ui) {
    std::string s;
    for (const auto& m : ui.messages) s += " [" + std::to_string(m.id) + " " + m.argument + "]";
    return s.empty() ? " none" : s;
}

// Sets the file's modification time back to what `before` recorded.
void RestoreTimes(const std::string& path, const struct stat& before) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// ---- A source changed after it was loaded ------------------------------------

struct ChangeCase {
    const char* name;
    bool raw;           // the output form
    bool firstSegment;  // a.mp3 (the first segment's file) changes, else b.mp3 (a later segment's)
    // Changes the file at `path`, whose bytes are `bytes`.
    std::function<void(const std::string& path, const std::vector<uint8_t>& bytes)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

void CutInHalf(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
}

void CutLastFrameShort(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() - 100)), 0);
}

void Grow(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> longer = bytes;
    test::Append(longer, Frames(500, 3));
    WriteAll(path, longer);
}

// Other frames of the same size: only the identity (the time) shows it.
void OverwriteWithOtherFrames(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> other = Frames(300, static_cast<int>(bytes.size() / kFrameBytes));
    ASSERT_EQ(other.size(), bytes.size());
    WriteAll(path, other);
}

// Zeroes frames 3..5 in place and puts the modification time back: size,
// inode and time are as indexed, only the frames are gone.
void ZeroFramesKeepingTheTime(const std::string& path, const std::vector<uint8_t>& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::vector<uint8_t> changed = bytes;
    std::fill(changed.begin() + 3 * kFrameBytes, changed.begin() + 6 * kFrameBytes, 0);
    WriteAll(path, changed);
    RestoreTimes(path, before);
}

// Frames one byte further on, same size, time put back: every header lies
// off its indexed place.
void ShiftFramesKeepingTheTime(const std::string& path, const std::vector<uint8_t>& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::vector<uint8_t> shifted(bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end() - 1, shifted.begin() + 1);
    WriteAll(path, shifted);
    RestoreTimes(path, before);
}

// The same bytes in a new file under the old name: another file.
void ReplaceBySameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string other = path + ".new";
    WriteAll(other, bytes);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
}

class SourceChanged : public ::testing::TestWithParam<ChangeCase> {};

// The document is a.mp3 with frames 5..9 of b.mp3 pasted at 10.
TEST_P(SourceChanged, FailsTheSaveAndKeepsTheTarget) {
    const ChangeCase& c = GetParam();
    roundtrip::ScratchDir dir;
    const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
    const std::string target = dir.File(c.raw ? "target.mp3" : "target.wav");
    const std::vector<uint8_t> aBytes = Frames(0, 30), bBytes = Frames(50, 20);
    WriteAll(a, aBytes);
    WriteAll(b, bBytes);
    const std::vector<uint8_t> original = {'k', 'e', 'e', 'p'};
    WriteAll(target, original);

    RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard), other(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(a));
    ASSERT_TRUE(other.Load(b));
    other.CopyFrames(clipboard.PutEmptyBlock(), 5, 9);
    doc.PasteFrames(*clipboard.Block(), 10);
    ASSERT_EQ(doc.Segments().size(), 3u);
    const uint32_t frames = doc.GetFrameCount();
    const size_t undo = doc.UndoDepth();

    const std::string& changed = c.firstSegment ? a : b;
    c.change(changed, c.firstSegment ? aBytes : bBytes);
    if (::testing::Test::HasFatalFailure()) return;

    EXPECT_FALSE(doc.OnSaveDocument(target, c.raw ? OutputForm::Raw : OutputForm::Riff));
    EXPECT_TRUE(Shown(ui, kStrSourceChanged, changed)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(Shown(ui, kStrCannotWrite, target)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(ReadAll(target) == original) << "the file at the target changed";
    EXPECT_FALSE(Exists(target + ".TMP"));
    EXPECT_EQ(doc.GetFrameCount(), frames);
    EXPECT_EQ(doc.UndoDepth(), undo);
    EXPECT_TRUE(doc.IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SourceChanged,
    ::testing::Values(ChangeCase{"raw_first_cut_in_half", true, true, CutInHalf},
                      ChangeCase{"riff_later_cut_in_half", false, false, CutInHalf},
                      ChangeCase{"raw_first_last_frame_cut_short", true, true, CutLastFrameShort},
                      ChangeCase{"raw_later_grown", true, false, Grow},
                      ChangeCase{"riff_first_overwritten", false, true, OverwriteWithOtherFrames},
                      ChangeCase{"raw_first_zeroed_same_time", true, true, ZeroFramesKeepingTheTime},
                      ChangeCase{"riff_later_zeroed_same_time", false, false, ZeroFramesKeepingTheTime},
                      ChangeCase{"raw_later_shifted_same_time", true, false, ShiftFramesKeepingTheTime},
                      ChangeCase{"raw_first_replaced_by_same_bytes", true, true, ReplaceBySameBytes}),
    [](const auto& p) { return std::string(p.param.name); });

// A save adopts the written file: a later change to that file is caught
// the same way, and the file it replaced (still read through a descriptor
// by another document's frames) is still checked against what it was.
TEST(SourceChangedAfterSave, TheWrittenFileIsCheckedToo) {
    roundtrip::ScratchDir dir;
    const std::string a = dir.File("a.mp3"), saved = dir.File("saved.mp3"), again = dir.File("again.mp3");
    WriteAll(a, Frames(0, 20));
    RecordingUserInterface ui;
    AudioDocument doc(ui);
    ASSERT_TRUE(doc.Load(a));
    doc.EraseFrames(0, 4);
    ASSERT_TRUE(doc.OnSaveDocument(saved)) << "messages:" << MessageList(ui);
    ASSERT_TRUE(doc.OnSaveDocument(again)) << "an unchanged written file must save: messages:" << MessageList(ui);

    ASSERT_EQ(::truncate(again.c_str(), 3 * kFrameBytes), 0);
    const std::vector<uint8_t> kept = ReadAll(saved);
    EXPECT_FALSE(doc.OnSaveDocument(saved));
    EXPECT_TRUE(Shown(ui, kStrSourceChanged, again)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(ReadAll(saved) == kept);
}

// ---- A RIFF file whose index chunk does not match its audio -----------------

struct IndexCase {
    const char* name;
    // Damages the RIFF file `bytes` (its 'data' and 'syn1' chunks given).
    std::function<void(std::vector<uint8_t>& bytes, const roundtrip::ChunkSpan& data, const roundtrip::ChunkSpan& index)>
        damage;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class IndexChunkMismatch : public ::testing::TestWithParam<IndexCase> {};

// The file is written by a save (index chunk and all), damaged with its
// size kept, then opened from its index chunk and saved again: the save
// fails telling how to recover, and so does a play of the damaged part.
TEST_P(IndexChunkMismatch, FailsTheSaveAndThePlay) {
    const IndexCase& c = GetParam();
    roundtrip::ScratchDir dir;
    const std::string raw = dir.File("a.mp3"), riff = dir.File("x.wav"), target = dir.File("y.wav");
    WriteAll(raw, Frames(0, 40));
    {
        AudioDocument writer;
        ASSERT_TRUE(writer.Load(raw));
        ASSERT_TRUE(writer.OnSaveDocument(riff, OutputForm::Riff));
    }
    std::vector<uint8_t> bytes = ReadAll(riff);
    const auto chunks = roundtrip::WalkChunks(bytes);
    const roundtrip::ChunkSpan* data = roundtrip::FindChunk(chunks, "data");
    const roundtrip::ChunkSpan* index = roundtrip::FindChunk(chunks, "syn1");
    ASSERT_TRUE(data && index);
    c.damage(bytes, *data, *index);
    WriteAll(riff, bytes);
    const std::vector<uint8_t> original = {'k', 'e', 'e', 'p'};
    WriteAll(target, original);

    RecordingUserInterface ui;
    VirtualWaveOutput device;
    AudioDocument doc(ui);
    doc.Playback().SetWaveOutput(&device);
    ASSERT_TRUE(doc.Load(riff));
    ASSERT_EQ(doc.Form(), OutputForm::Riff) << "not opened from its index chunk";
    ASSERT_EQ(doc.GetFrameCount(), 40u);
    doc.EraseFrames(0, 0);
    EXPECT_FALSE(doc.OnSaveDocument(target));
    EXPECT_TRUE(Shown(ui, kStrIndexMismatch, riff)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(ReadAll(target) == original) << "the file at the target changed";
    EXPECT_FALSE(Exists(target + ".TMP"));

    // A play over the whole document reaches the damage and ends there
    // with the message.
    ui.messages.clear();
    (void)doc.Play(0, doc.GetFrameCount() - 1);
    for (int i = 0; i < 500 && doc.IsPlaying(); ++i) ::usleep(10000);
    doc.StopPlay();
    std::lock_guard<std::mutex> lock(ui.mutex);
    EXPECT_TRUE(Shown(ui, kStrIndexMismatch, riff)) << "play messages:" << MessageList(ui);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, IndexChunkMismatch,
    ::testing::Values(
        IndexCase{"audio_zeroed_in_the_middle",
                  [](std::vector<uint8_t>& b, const roundtrip::ChunkSpan& data, const roundtrip::ChunkSpan&) {
                      const size_t from = data.headerOffset + 8 + 15 * kFrameBytes;
                      std::fill(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + 10 * kFrameBytes), 0);
                  }},
        IndexCase{"records_reversed",
                  [](std::vector<uint8_t>& b, const roundtrip::ChunkSpan&, const roundtrip::ChunkSpan& index) {
                      const size_t first = index.headerOffset + 8, n = index.size / 24;
                      for (size_t i = 0; i < n / 2; ++i)
                          std::swap_ranges(b.begin() + static_cast<long>(first + i * 24),
                                           b.begin() + static_cast<long>(first + i * 24 + 24),
                                           b.begin() + static_cast<long>(first + (n - 1 - i) * 24));
                  }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
