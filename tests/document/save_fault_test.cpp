// Saves that cannot succeed: a file system that fills up while the file is
// written, a folder the user may not write in, a target that is not a file
// (a folder, a FIFO, a link to one).
// Each must leave the file at the target as it was, leave no temporary file
// behind, say why (kStrCannotWrite), and keep the document as it was: its
// frames, changes, undo steps, path and the clipboard.  A second save to a
// place where it can succeed then writes exactly the frames the document
// had.  And one that succeeds all the same: a source file deleted or moved
// away, whose frames the document still reads through the file its index
// holds open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "document/audio_document.h"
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

// `count` distinct frames, the first one numbered `first`; `protect` adds a CRC.
std::vector<uint8_t> Frames(int first, int count, bool protect = false) {
    return test::BuildFrameRun(first, count, [protect](int i) {
        test::TestFrame f = test::DistinctFrame(i);
        f.protect = protect;
        return f;
    });
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& frames, size_t first, size_t count) {
    return {frames.begin() + static_cast<long>(first * kFrameBytes),
            frames.begin() + static_cast<long>((first + count) * kFrameBytes)};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) test::Append(out, p);
    return out;
}

// True when the file holds exactly `frames`: the whole of a raw file, or a
// RIFF file's 'data' chunk (with up to three alignment spaces after them).
bool HoldsFrames(const std::string& path, bool riff, const std::vector<uint8_t>& frames) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    if (!riff) return bytes == frames;
    const auto chunks = roundtrip::WalkChunks(bytes);
    const roundtrip::ChunkSpan* data = roundtrip::FindChunk(chunks, "data");
    if (!data || data->size < frames.size() || data->size > frames.size() + 3 ||
        data->headerOffset + 8 + data->size > bytes.size())
        return false;
    const auto first = bytes.begin() + static_cast<long>(data->headerOffset + 8);
    return std::equal(frames.begin(), frames.end(), first) &&
           std::all_of(first + static_cast<long>(frames.size()), first + data->size, [](uint8_t x) { return x == ' '; });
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

// What the document looked like before a save that must fail.
struct DocState {
    uint32_t frames = 0;
    size_t undo = 0;
    bool modified = false;
    std::string path;
    uint32_t clipboard = 0;
    bool operator==(const DocState&) const = default;
};

DocState StateOf(const AudioDocument& doc, FrameClipboard& clipboard) {
    return {doc.GetFrameCount(), doc.UndoDepth(), doc.IsModified(), doc.Path(),
            clipboard.Block() ? clipboard.Block()->count : 0};
}

// ---- A full file system ----------------------------------------------------------

// A tmpfs of `kib` KiB mounted on a folder for the lifetime of the object,
// unmounted also when the test fails.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& dir, int kib) : dir_(dir) {
        ::mkdir(dir.c_str(), 0755);
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        if (::mount("miravel-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_ && ::umount(dir_.c_str()) != 0) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string error_;
};

struct FullDiskCase {
    const char* name;
    bool raw;
    bool overOwnFile;  // the document's own file lies on the small file system and is the target
};

// Test names and messages show the case by its name.
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// 32 KiB hold the 20-frame file (8 KiB of pages) but not a 120-frame one
// (50 KB): the write of the temporary file runs out of space.
TEST_P(FullDisk, LeavesTheTargetAndTheDocument) {
    const FullDiskCase& c = GetParam();
    roundtrip::ScratchDir dir;
    SmallFileSystem small(dir.File("small"), 32);
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs for the test (" << small.Error() << "); run as root";
    const std::string outside = dir.File("source.mp3");
    const std::string target = dir.File("small/target.mp3");
    const std::vector<uint8_t> original = Frames(0, 20);
    WriteAll(target, original);
    WriteAll(outside, Frames(100, 30));

    RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(c.overOwnFile ? target : outside));
    // Grow the document to 120 frames or more by pasting it into itself.
    std::vector<uint8_t> expected = c.overOwnFile ? original : Frames(100, 30);
    while (doc.GetFrameCount() < 120) {
        const uint32_t n = doc.GetFrameCount();
        doc.CopyFrames(clipboard.PutEmptyBlock(), 0, n - 1);
        doc.PasteFrames(*clipboard.Block(), n);
        expected = Join({expected, expected});
    }
    const OutputForm form = c.raw ? OutputForm::Raw : OutputForm::Riff;
    const DocState before = StateOf(doc, clipboard);

    EXPECT_FALSE(doc.OnSaveDocument(target, form));
    EXPECT_TRUE(Shown(ui, kStrCannotWrite, target)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(ReadAll(target) == original) << "the file at the target changed";
    EXPECT_EQ(test::FolderNames(dir.File("small")), std::vector<std::string>{"target.mp3"});
    EXPECT_EQ(StateOf(doc, clipboard), before);
    EXPECT_FALSE(ui.progressVisible);

    // The document still reads its frames: saved where there is room, they
    // are all there.
    const std::string roomy = dir.File(c.raw ? "roomy.mp3" : "roomy.wav");
    ASSERT_TRUE(doc.OnSaveDocument(roomy, form)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(HoldsFrames(roomy, !c.raw, expected));
}

INSTANTIATE_TEST_SUITE_P(Saves, FullDisk,
                         ::testing::Values(FullDiskCase{"raw_to_another_file", true, false},
                                           FullDiskCase{"riff_to_another_file", false, false},
                                           FullDiskCase{"raw_over_its_own_file", true, true},
                                           FullDiskCase{"riff_over_its_own_file", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- A folder without write permission ---------------------------------------------

// What the child that saved reports through its pipe.
struct ChildReport {
    int stage = 0;  // 1 privileges dropped, 2 the folder is really closed to it, 3 saved
    bool saved = false;
    bool cannotWrite = false;
    bool stateKept = false;
};

struct PermissionCase {
    const char* name;
    bool raw;
};

// Test names and messages show the case by its name.
void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

class NoWritePermission : public ::testing::TestWithParam<PermissionCase> {};

// The tests run as root, whom permission bits do not stop; the save is made
// in a forked child that has become nobody (uid and gid 65534).  The target
// folder belongs to root with mode 0555; the target file in it may be
// written by anyone, so only the folder stands in the way of the temporary
// file.
TEST_P(NoWritePermission, LeavesTheTargetAndTheDocument) {
    const PermissionCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    roundtrip::ScratchDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string source = dir.File("source.mp3"), locked = dir.File("locked");
    const std::string target = locked + "/target.mp3";
    WriteAll(source, Frames(0, 40));
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    const std::vector<uint8_t> original = Frames(200, 5);
    WriteAll(target, original);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(source));
    doc.CopyFrames(clipboard.PutEmptyBlock(), 0, 4);
    doc.EraseFrames(10, 19);
    const OutputForm form = c.raw ? OutputForm::Raw : OutputForm::Riff;
    const DocState before = StateOf(doc, clipboard);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        ChildReport r;
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534) {
            r.stage = 1;
            if (::access(locked.c_str(), W_OK) != 0) {
                r.stage = 2;
                r.saved = doc.OnSaveDocument(target, form).ok();
                r.cannotWrite = Shown(ui, kStrCannotWrite, target);
                r.stateKept = StateOf(doc, clipboard) == before;
                r.stage = 3;
            }
        }
        const ssize_t ignored = ::write(pipeFds[1], &r, sizeof r);
        (void)ignored;
        ::_exit(0);  // no destructors, no leak check of the copied process
    }
    ::close(pipeFds[1]);
    ChildReport r;
    const ssize_t n = ::read(pipeFds[0], &r, sizeof r);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child that saved ended with status " << status;
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof r));
    ASSERT_GE(r.stage, 1) << "the child could not become uid/gid 65534";
    ASSERT_GE(r.stage, 2) << "uid 65534 may write in the folder after all";
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.cannotWrite) << "no kStrCannotWrite message for " << target;
    EXPECT_TRUE(r.stateKept) << "the document changed in the failed save";
    EXPECT_TRUE(ReadAll(target) == original) << "the file at the target changed";
    EXPECT_EQ(test::FolderNames(locked), std::vector<std::string>{"target.mp3"});
    ::chmod(locked.c_str(), 0755);  // so the scratch folder can be removed
}

INSTANTIATE_TEST_SUITE_P(Saves, NoWritePermission,
                         ::testing::Values(PermissionCase{"raw", true}, PermissionCase{"riff", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- A source file deleted or moved away ----------------------------------------------

struct MissingSourceCase {
    const char* name;
    bool raw;
    bool firstSegment;  // the file of the first segment goes, else one of a later segment
    bool deleted;       // deleted, else moved away
};

// Test names and messages show the case by its name.
void PrintTo(const MissingSourceCase& c, std::ostream* os) { *os << c.name; }

class MissingSource : public ::testing::TestWithParam<MissingSourceCase> {};

// The document is a.mp3 with frames of b.mp3 pasted into it; one of the two
// files is deleted or moved away before the save.  Each file's frame index
// holds the file open, so the save still writes every frame the document
// holds, tells nothing and leaves no temporary file.
TEST_P(MissingSource, TheSaveReadsTheFramesThroughTheHeldFile) {
    const MissingSourceCase& c = GetParam();
    roundtrip::ScratchDir dir;
    const std::string a = dir.File("a.mp3"), b = dir.File("b.mp3");
    const std::string target = dir.File(c.raw ? "target.mp3" : "target.wav");
    const std::vector<uint8_t> aBytes = Frames(0, 30), bBytes = Frames(50, 20, true);
    WriteAll(a, aBytes);
    WriteAll(b, bBytes);
    WriteAll(target, {'k', 'e', 'e', 'p'});

    RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard), other(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(a));
    ASSERT_TRUE(other.Load(b));
    other.CopyFrames(clipboard.PutEmptyBlock(), 5, 9);
    doc.PasteFrames(*clipboard.Block(), 10);
    ASSERT_EQ(doc.Segments().size(), 3u);
    const OutputForm form = c.raw ? OutputForm::Raw : OutputForm::Riff;

    const std::string& gone = c.firstSegment ? a : b;
    if (c.deleted)
        ASSERT_EQ(::unlink(gone.c_str()), 0);
    else
        ASSERT_EQ(::rename(gone.c_str(), dir.File("away.mp3").c_str()), 0);
    ASSERT_TRUE(doc.OnSaveDocument(target, form)) << "messages:" << MessageList(ui);
    EXPECT_TRUE(ui.messages.empty()) << "messages:" << MessageList(ui);
    EXPECT_TRUE(HoldsFrames(target, !c.raw, Join({Slice(aBytes, 0, 10), Slice(bBytes, 5, 5), Slice(aBytes, 10, 20)})));
    // The target, the source still there and, unless deleted, the one moved.
    EXPECT_EQ(test::FolderNames(dir.Path()).size(), c.deleted ? 2u : 3u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Saves, MissingSource,
                         ::testing::Values(MissingSourceCase{"raw_first_segment_moved", true, true, false},
                                           MissingSourceCase{"raw_later_segment_deleted", true, false, true},
                                           MissingSourceCase{"riff_first_segment_deleted", false, true, true},
                                           MissingSourceCase{"riff_later_segment_moved", false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- What stands at the target ----------------------------------------------------

struct TargetCase {
    const char* name;
    bool raw;
    // Makes what stands at `target` (and next to it) in `dir`.
    void (*prepare)(const roundtrip::ScratchDir& dir, const std::string& target);
    mode_t refused;        // the type of what must be left alone, 0 when the save succeeds
    const char* replaced;  // in `dir`: the file the save must write (for a link, the file it names)
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class SaveTarget : public ::testing::TestWithParam<TargetCase> {};

// A target that is not a file is refused with kStrNotRegularFile and left
// alone, and the document keeps its state; a link is followed: the file it
// names is replaced, the link stays; files and folders at the name a
// temporary file was once given (target.TMP) are never touched.
TEST_P(SaveTarget, RefusesWhatIsNotAFileAndFollowsLinks) {
    const TargetCase& c = GetParam();
    roundtrip::ScratchDir dir;
    const std::string source = dir.File("source.mp3"), target = dir.File("target.mp3");
    const std::vector<uint8_t> sourceBytes = Frames(0, 30);
    WriteAll(source, sourceBytes);
    c.prepare(dir, target);
    const std::vector<std::string> names = test::FolderNames(dir.Path());

    RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(source));
    doc.EraseFrames(10, 19);
    const OutputForm form = c.raw ? OutputForm::Raw : OutputForm::Riff;
    const DocState before = StateOf(doc, clipboard);
    if (c.refused != 0) {
        EXPECT_FALSE(doc.OnSaveDocument(target, form));
        EXPECT_TRUE(Shown(ui, kStrNotRegularFile, target)) << "messages:" << MessageList(ui);
        EXPECT_EQ(StateOf(doc, clipboard), before);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.refused) << "what stood at the target was replaced";
    } else {
        ASSERT_TRUE(doc.OnSaveDocument(target, form)) << "messages:" << MessageList(ui);
        EXPECT_TRUE(HoldsFrames(dir.File(c.replaced), !c.raw, Join({Slice(sourceBytes, 0, 10), Slice(sourceBytes, 20, 10)})));
        EXPECT_EQ(doc.Path(), target);
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), std::string(c.replaced) != "target.mp3") << "a link at the target was replaced";
    }
    if (Exists(dir.File("target.mp3.TMP/inside"))) {
        EXPECT_TRUE(ReadAll(dir.File("target.mp3.TMP/inside")) == (std::vector<uint8_t>{'i'}));
    } else if (Exists(dir.File("target.mp3.TMP"))) {
        EXPECT_TRUE(ReadAll(dir.File("target.mp3.TMP")) == sourceBytes) << "target.mp3.TMP was touched";
    }
    std::vector<std::string> after = test::FolderNames(dir.Path());
    if (c.replaced && std::find(names.begin(), names.end(), c.replaced) == names.end()) {
        after.erase(std::remove(after.begin(), after.end(), std::string(c.replaced)), after.end());
    }
    EXPECT_EQ(after, names) << "a temporary file was left, or a file removed";
}

void MakeFifo(const roundtrip::ScratchDir&, const std::string& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); }
void MakeFolder(const roundtrip::ScratchDir&, const std::string& target) { ASSERT_EQ(::mkdir(target.c_str(), 0755), 0); }
void MakeLinkToFifo(const roundtrip::ScratchDir& dir, const std::string& target) {
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("fifo", target.c_str()), 0);
}
void MakeLink(const roundtrip::ScratchDir& dir, const std::string& target) {
    WriteAll(dir.File("real.mp3"), {'o', 'l', 'd'});
    ASSERT_EQ(::symlink("real.mp3", target.c_str()), 0);
}
void MakeDanglingLink(const roundtrip::ScratchDir&, const std::string& target) {
    ASSERT_EQ(::symlink("fresh.mp3", target.c_str()), 0);
}
void MakeOldTmpFile(const roundtrip::ScratchDir& dir, const std::string& target) {
    WriteAll(target, {'o', 'l', 'd'});
    WriteAll(target + ".TMP", ReadAll(dir.File("source.mp3")));
}
void MakeOldTmpFolder(const roundtrip::ScratchDir&, const std::string& target) {
    ASSERT_EQ(::mkdir((target + ".TMP").c_str(), 0755), 0);
    WriteAll(target + ".TMP/inside", {'i'});
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveTarget,
                         ::testing::Values(TargetCase{"raw_fifo", true, MakeFifo, S_IFIFO, nullptr},
                                           TargetCase{"riff_folder", false, MakeFolder, S_IFDIR, nullptr},
                                           TargetCase{"raw_link_to_fifo", true, MakeLinkToFifo, S_IFIFO, nullptr},
                                           TargetCase{"raw_link", true, MakeLink, 0, "real.mp3"},
                                           TargetCase{"riff_link", false, MakeLink, 0, "real.mp3"},
                                           TargetCase{"raw_dangling_link", true, MakeDanglingLink, 0, "fresh.mp3"},
                                           TargetCase{"raw_file_at_tmp_name", true, MakeOldTmpFile, 0, "target.mp3"},
                                           TargetCase{"riff_folder_at_tmp_name", false, MakeOldTmpFolder, 0, "target.mp3"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace miravel
