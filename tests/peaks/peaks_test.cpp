// The peaks of a source file and their cache: figures of decoded PCM, the
// cache file reused on a second open (no decoder runs), measured again when
// the file changes (its timestamps set back too), every damaged, foreign or
// former cache file ignored and rewritten, a cache folder others may change
// or a missing home never used; the key of a file's state; the figures of a
// faded document frame; the background worker that hands them to the
// window's thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "document/audio_document.h"
#include "editor/waveform_display.h"
#include "editor/waveform_peaks.h"
#include "operations/faded_peaks.h"
#include "peaks/peak_cache.h"
#include "peaks/source_peaks.h"
#include "tests/peaks/peaks_test_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sound_files.h"

namespace miravel {
namespace {

using peakstest::g_decodersMade;
using peakstest::g_framesDecoded;
using test::MakeSoundFile;
using test::ReadAll;
using test::ScratchDir;
using test::WriteAll;

// Whether the figures came from the cache (not when there are none).
bool FromCache(const Result<PeaksOrigin>& r) { return r.ok() && *r == PeaksOrigin::Cache; }

// Whether `r` failed, with a failure of `kind`.
template <class R>
bool FailedWith(const R& r, FailureKind kind) {
    return !r.ok() && r.failure().kind == kind;
}

// ---- Figures of PCM ---------------------------------------------------------

struct PcmCase {
    const char* name;
    std::vector<int16_t> samples;
    double peak;
    double rms;
};

TEST(MeasurePcm, PeakAndRmsOverAllChannelsRelativeToFullScale) {
    const PcmCase cases[] = {
        {"nothing", {}, 0.0, 0.0},
        {"silence", {0, 0, 0, 0}, 0.0, 0.0},
        {"square", {100, -100, 100, -100}, 100 / 32768.0, 100 / 32768.0},
        {"one sample in four", {0, 0, 0, 3000}, 3000 / 32768.0, 1500 / 32768.0},
        {"both extremes", {32767, -32768}, 1.0, std::sqrt((32767.0 * 32767 + 32768.0 * 32768) / 2) / 32768},
    };
    for (const PcmCase& c : cases) {
        const FramePeak p = MeasurePcm(c.samples.data(), c.samples.size());
        EXPECT_NEAR(p.peak, c.peak, 1e-7) << c.name;
        EXPECT_NEAR(p.rms, c.rms, 1e-7) << c.name;
    }
    EXPECT_TRUE(std::isinf(ToDbfs(0.0f)) && ToDbfs(0.0f) < 0);
    EXPECT_NEAR(ToDbfs(0.5f), -6.0206, 1e-3);
}

TEST(WaveColumn, BandsAreSymmetricAndTheRmsBandLiesInsideThePeakBand) {
    struct Case {
        FramePeak figures;
        int height;
        WaveColumn expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, 100, {50, 50, 50, 50}},
        {{1.0f, 0.5f}, 100, {0, 100, 25, 75}},
        {{0.5f, 0.9f}, 100, {25, 75, 25, 75}},  // an RMS above the peak is drawn as the peak
        {{2.0f, -1.0f}, 100, {0, 100, 50, 50}},  // out of range: clamped
        {{0.1f, 0.05f}, 200, {90, 110, 95, 105}},
    };
    for (const Case& c : cases) {
        const WaveColumn w = WaveColumnFor(c.figures, c.height);
        EXPECT_EQ(w.peakTop, c.expected.peakTop);
        EXPECT_EQ(w.peakBottom, c.expected.peakBottom);
        EXPECT_EQ(w.rmsTop, c.expected.rmsTop);
        EXPECT_EQ(w.rmsBottom, c.expected.rmsBottom);
    }
}

// ---- A source file and its cache ----------------------------------------------

class PeakCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("tone.mp3");
        // A tone that rises in loudness, so that the frames differ.
        ASSERT_TRUE(MakeSoundFile(path_, {"3", "sine", "440", "fade", "t", "2.5", "0", "0", "vol", "0.8"}));
    }

    // Opens the file as the editor does and measures its peaks through the
    // cache with the counting decoder.
    Result<PeaksOrigin> Measure(std::vector<FramePeak>& out) {
        doc_ = std::make_unique<AudioDocument>();
        if (!doc_->Load(path_) || doc_->GetFrameCount() == 0) return Fail(FailureKind::Io, "cannot read the file");
        PeaksOptions options;
        options.decoderFactory = peakstest::CountingDecoderFactory;
        g_decodersMade = 0;
        g_framesDecoded = 0;
        return LoadOrMeasurePeaks(*doc_->Frame(0)->index, options, out);
    }
    const FrameIndex& Index() const { return *doc_->Frame(0)->index; }
    std::string CachePath() const { return PeakCachePath(*Index().Identity()); }
    PeakCacheKey Key() const {
        const std::optional<PeakCacheKey> key = PeakCacheKeyOfPath(path_);
        EXPECT_TRUE(key);
        return key.value_or(PeakCacheKey{});
    }

    peakstest::ScratchCache cache_;
    ScratchDir dir_;
    std::string path_;
    std::unique_ptr<AudioDocument> doc_;
};

TEST_F(PeakCacheTest, SecondOpenReadsTheCacheWithoutDecoding) {
    std::vector<FramePeak> first, second;
    Result<PeaksOrigin> r = Measure(first);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(FromCache(r));
    EXPECT_EQ(g_decodersMade, 1);
    EXPECT_EQ(g_framesDecoded, static_cast<long>(Index().Count()));
    ASSERT_EQ(first.size(), Index().Count());
    // The tone rises: late frames are louder than early ones, none is clipped.
    EXPECT_GT(first[first.size() * 3 / 4].peak, 2 * first[first.size() / 8].peak);
    for (const FramePeak& p : first) EXPECT_LE(p.rms, p.peak);

    struct stat st;
    ASSERT_EQ(::stat(CachePath().c_str(), &st), 0) << CachePath();
    EXPECT_EQ(CachePath().rfind(cache_.Folder() + "/miravel/peaks/", 0), 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    r = Measure(second);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(FromCache(r));
    EXPECT_EQ(g_decodersMade, 0);
    EXPECT_EQ(g_framesDecoded, 0);
    EXPECT_EQ(first, second);
}

TEST_F(PeakCacheTest, AChangedFileIsMeasuredAgainAndItsCacheRewritten) {
    std::vector<FramePeak> before, after, again;
    ASSERT_TRUE(Measure(before).ok());
    const std::string oldCache = CachePath();

    // New contents in the same file (same device and inode), quieter.
    const std::string other = dir_.File("quiet.mp3");
    ASSERT_TRUE(MakeSoundFile(other, {"3", "sine", "440", "vol", "0.1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later modification time
    WriteAll(path_, ReadAll(other));

    Result<PeaksOrigin> r = Measure(after);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(FromCache(r));
    EXPECT_EQ(g_decodersMade, 1);
    EXPECT_EQ(CachePath(), oldCache);  // the same file, so the same cache file
    ASSERT_EQ(after.size(), Index().Count());
    EXPECT_LT(after[after.size() / 2].peak, 0.15f);
    EXPECT_NE(before, after);

    r = Measure(again);
    EXPECT_TRUE(FromCache(r));
    EXPECT_EQ(after, again);
}

// A tool that rewrites a file and sets its timestamps back (touch -r,
// utimensat), as gain tools that keep timestamps do, leaves its device,
// inode, size and modification time as they were.
TEST_F(PeakCacheTest, ARewriteThatSetsTheTimestampsBackIsMeasuredAgain) {
    const std::string quiet = dir_.File("quiet.mp3");
    ASSERT_TRUE(MakeSoundFile(quiet, {"3", "sine", "440", "vol", "0.1"}));
    const std::vector<uint8_t> loud = ReadAll(path_), quietBytes = ReadAll(quiet);
    ASSERT_EQ(loud.size(), quietBytes.size());

    struct Rewrite {
        const char* name;
        std::function<void()> write;  // puts the quiet tone into the file, keeping its inode
    };
    const Rewrite rewrites[] = {
        {"truncated and written again", [&] { WriteAll(path_, quietBytes); }},
        {"written over in place",
         [&] {
             const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(::pwrite(fd, quietBytes.data(), quietBytes.size(), 0),
                       static_cast<ssize_t>(quietBytes.size()));
             ::close(fd);
         }},
    };
    for (const Rewrite& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.name);
        WriteAll(path_, loud);
        std::vector<FramePeak> before, after, again;
        ASSERT_TRUE(Measure(before).ok());
        ASSERT_TRUE(FromCache(Measure(before)));
        struct stat st;
        ASSERT_EQ(::stat(path_.c_str(), &st), 0);
        const std::optional<SourceIdentity> identity = IdentityOfPath(path_.c_str());

        rewrite.write();
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
        ASSERT_EQ(IdentityOfPath(path_.c_str()), identity);  // it looks as it did

        Result<PeaksOrigin> r = Measure(after);
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(FromCache(r));
        EXPECT_EQ(g_framesDecoded, static_cast<long>(Index().Count()));
        ASSERT_EQ(after.size(), before.size());
        EXPECT_LT(after[after.size() / 2].peak, 0.15f);
        EXPECT_GT(before[after.size() / 2].peak, 0.3f);

        r = Measure(again);  // the cache file now holds the new figures
        EXPECT_TRUE(FromCache(r));
        EXPECT_EQ(after, again);
    }
}

// A cache file of the former layout (64 bytes of header, version 1, keyed
// by device, inode, size and modification time) is not read, whatever it
// holds, and the first measuring replaces it.
TEST_F(PeakCacheTest, ACacheFileOfTheFormerLayoutIsIgnoredAndReplaced) {
    std::vector<FramePeak> measured;
    ASSERT_TRUE(Measure(measured).ok());
    const SourceIdentity id = *Index().Identity();
    const size_t frames = measured.size();

    std::vector<uint8_t> former(64 + 8 * frames, 0);
    const auto put = [&former](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) former[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(former.data(), "MRVPEAKS", 8);
    put(8, 1, 4);
    put(12, frames, 4);
    put(16, id.device, 8);
    put(24, id.inode, 8);
    put(32, id.size, 8);
    put(40, static_cast<uint64_t>(id.modifiedSeconds), 8);
    put(48, static_cast<uint64_t>(id.modifiedNanoseconds), 8);
    const float half = 0.5f;
    uint32_t halfBits;
    std::memcpy(&halfBits, &half, 4);
    for (size_t i = 0; i < 2 * frames; ++i) put(64 + 4 * i, halfBits, 4);
    uint32_t h = 2166136261u;
    for (size_t i = 64; i < former.size(); ++i) h = (h ^ former[i]) * 16777619u;
    put(56, h, 4);
    WriteAll(CachePath(), former);

    std::vector<FramePeak> read, again;
    Result<PeaksOrigin> r = Measure(read);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(FromCache(r));
    EXPECT_EQ(read, measured);
    EXPECT_NE(ReadAll(CachePath()), former);
    r = Measure(again);
    EXPECT_TRUE(FromCache(r));
    EXPECT_EQ(again, measured);
}

// The cache folder holds what the user's files sound like: it is used only
// while nobody else can put files there or take them away, and never
// through a link in its own place.
TEST_F(PeakCacheTest, ACacheFolderOthersMayChangeOrALinkInItsPlaceIsNotUsed) {
    using Folders = const std::string&;
    struct Case {
        const char* name;
        std::function<void(Folders miravel, Folders peaks)> spoil;
        bool used;
        bool onlyRoot = false;  // only root can give a folder away
    };
    const Case cases[] = {
        {"as it was made", [](Folders, Folders) {}, true},
        {"others may read it", [](Folders, Folders peaks) { ::chmod(peaks.c_str(), 0755); }, true},
        {"the group may write to it", [](Folders, Folders peaks) { ::chmod(peaks.c_str(), 0770); }, false},
        {"everybody may write to it", [](Folders, Folders peaks) { ::chmod(peaks.c_str(), 0777); }, false},
        {"others may write to the folder above",
         [](Folders miravel, Folders) { ::chmod(miravel.c_str(), 0703); }, false},
        {"another user owns it", [](Folders, Folders peaks) { EXPECT_EQ(::chown(peaks.c_str(), 4242, 4242), 0); },
         false, true},
        {"a link to a folder of the user's in its place",
         [](Folders, Folders peaks) {
             EXPECT_EQ(::rename(peaks.c_str(), (peaks + ".real").c_str()), 0);
             EXPECT_EQ(::symlink("peaks.real", peaks.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onlyRoot && ::geteuid() != 0) continue;
        peakstest::ScratchCache cache;
        const std::string miravel = cache.Folder() + "/miravel", peaks = miravel + "/peaks";
        std::vector<FramePeak> first, later;
        ASSERT_TRUE(Measure(first).ok());
        struct stat st;
        for (const std::string& folder : {cache.Folder(), miravel, peaks}) {
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        }
        ASSERT_EQ(::stat(CachePath().c_str(), &st), 0);

        c.spoil(miravel, peaks);
        Result<PeaksOrigin> r = Measure(later);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(FromCache(r), c.used);
        EXPECT_EQ(later, first);
        // Nor is a cache file written there.
        ASSERT_EQ(::unlink(CachePath().c_str()), 0);
        ASSERT_TRUE(Measure(later).ok());
        EXPECT_EQ(::stat(CachePath().c_str(), &st) == 0, c.used);
    }
}

// Sets an environment variable (unsets it, for null) while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Folders are made only under one that exists; with none to make them
// under, the figures are measured every time and nothing is made.
TEST_F(PeakCacheTest, WithoutAnExistingHomeOrCacheFolderNothingIsMadeAndNothingCached) {
    const std::string home = dir_.File("home"), missing = dir_.File("missing");
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const std::string missingHome = missing + "/home", missingCache = missing + "/cache";
    const std::string homeCache = home + "/.cache/miravel/peaks", xdg = dir_.File("xdg");
    struct Case {
        const char* xdg;   // XDG_CACHE_HOME; null: unset
        const char* home;  // HOME; null: unset
        std::string folder;  // the cache folder; empty: none
    };
    const Case cases[] = {
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "relative/home", ""},
        {nullptr, missingHome.c_str(), ""},
        {"", missingHome.c_str(), ""},
        {"relative/cache", missingHome.c_str(), ""},
        {missingCache.c_str(), home.c_str(), ""},  // XDG_CACHE_HOME decides, and its folder is missing
        {"relative/cache", home.c_str(), homeCache},  // a relative XDG_CACHE_HOME is passed over
        {"", home.c_str(), homeCache},
        {nullptr, home.c_str(), homeCache},
        {xdg.c_str(), home.c_str(), xdg + "/miravel/peaks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_CACHE_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        const ScopedEnv setXdg("XDG_CACHE_HOME", c.xdg), setHome("HOME", c.home);
        EXPECT_EQ(PeakCacheFolder(), c.folder);
        std::vector<FramePeak> first, second;
        const Result<PeaksOrigin> r1 = Measure(first), r2 = Measure(second);
        ASSERT_TRUE(r1.ok() && r2.ok());
        EXPECT_EQ(FromCache(r2), !c.folder.empty());
        EXPECT_EQ(first, second);
        EXPECT_FALSE(test::Exists(missing));
    }
}

TEST_F(PeakCacheTest, DamagedOrForeignCacheFilesAreIgnoredAndRewritten) {
    std::vector<FramePeak> good;
    ASSERT_TRUE(Measure(good).ok());
    const std::string cache = CachePath();
    const std::vector<uint8_t> valid = ReadAll(cache);
    constexpr size_t kHeader = kPeakCacheHeaderBytes;
    ASSERT_EQ(valid.size(), kHeader + 8 * good.size());

    using Bytes = std::vector<uint8_t>;
    struct Damage {
        const char* name;
        std::function<Bytes(Bytes)> make;
    };
    const auto poke = [](size_t at, uint8_t v) {
        return [at, v](Bytes b) {
            b[at] = v;
            return b;
        };
    };
    const auto flip = [](size_t at) {
        return [at](Bytes b) {
            b[at] ^= 0xFF;
            return b;
        };
    };
    const Damage damages[] = {
        {"empty", [](Bytes) { return Bytes{}; }},
        {"header only", [](Bytes b) { return Bytes(b.begin(), b.begin() + kHeader); }},
        {"one byte short", [](Bytes b) { b.pop_back(); return b; }},
        {"one byte long", [](Bytes b) { b.push_back(0); return b; }},
        {"wrong magic", poke(0, 'X')},
        {"former version", poke(8, 1)},
        {"frame count too large", poke(15, 0x7F)},
        {"other inode", poke(24, 0x5A)},
        {"other size", poke(32, 0x01)},
        {"other time", poke(48, 0x33)},
        {"other change time", flip(72)},
        {"other fingerprint", flip(87)},
        {"figure changed", poke(kHeader + 8 * 10 + 1, 0x11)},
        {"checksum changed", poke(56, 0x00)},
        {"random bytes", [](Bytes b) {
             for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
             return b;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes bad = d.make(valid);
        if (bad == valid) bad.push_back(1);
        WriteAll(cache, bad);
        std::vector<FramePeak> read;
        EXPECT_FALSE(ReadPeakCache(Key(), Index().Count(), read));
        std::vector<FramePeak> measured;
        const Result<PeaksOrigin> r = Measure(measured);
        EXPECT_TRUE(r.ok());
        EXPECT_FALSE(FromCache(r));
        EXPECT_EQ(measured, good);
        EXPECT_EQ(ReadAll(cache), valid);  // rewritten
    }

    // A cache file with a plausible checksum over impossible figures.
    {
        Bytes bad = valid;
        const float nan = std::nanf("");
        std::memcpy(&bad[kHeader], &nan, 4);
        uint32_t h = 2166136261u;
        for (size_t i = kHeader; i < bad.size(); ++i) h = (h ^ bad[i]) * 16777619u;
        for (int i = 0; i < 4; ++i) bad[56 + i] = static_cast<uint8_t>(h >> (8 * i));
        WriteAll(cache, bad);
        std::vector<FramePeak> read;
        EXPECT_FALSE(ReadPeakCache(Key(), Index().Count(), read));
    }
    // A link where the cache file goes is neither read nor followed: the
    // file it names stays as it is, and a cache file takes its place.
    {
        const std::string victim = dir_.File("victim.txt");
        WriteAll(victim, Bytes(valid.begin(), valid.end()));
        ASSERT_EQ(::unlink(cache.c_str()), 0);
        ASSERT_EQ(::symlink(victim.c_str(), cache.c_str()), 0);
        std::vector<FramePeak> read;
        EXPECT_FALSE(ReadPeakCache(Key(), Index().Count(), read));
        WriteAll(victim, Bytes{'k', 'e', 'e', 'p'});
        std::vector<FramePeak> measured;
        const Result<PeaksOrigin> r = Measure(measured);
        EXPECT_FALSE(FromCache(r));
        EXPECT_EQ(ReadAll(victim), (Bytes{'k', 'e', 'e', 'p'}));
        struct stat st;
        ASSERT_EQ(::lstat(cache.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadAll(cache), valid);
    }
    // Something other than a file where the cache file goes: a folder is
    // neither read nor replaced; the figures are still measured.
    ASSERT_EQ(::unlink(cache.c_str()), 0);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    std::vector<FramePeak> measured;
    const Result<PeaksOrigin> r = Measure(measured);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(FromCache(r));
    EXPECT_EQ(measured, good);
    ::rmdir(cache.c_str());
}

TEST_F(PeakCacheTest, AFileChangedAfterIndexingIsNotMeasured) {
    doc_ = std::make_unique<AudioDocument>();
    ASSERT_TRUE(doc_->Load(path_));
    WriteAll(path_, std::vector<uint8_t>(5000, 0));
    std::vector<FramePeak> out;
    EXPECT_TRUE(FailedWith(LoadOrMeasurePeaks(Index(), PeaksOptions{}, out), FailureKind::Changed));
    struct stat st;
    EXPECT_NE(::stat(PeakCachePath(*Index().Identity()).c_str(), &st), 0);  // nothing cached
}

TEST_F(PeakCacheTest, MeasuringStopsWhenCancelledAndReportsChunksInOrder) {
    doc_ = std::make_unique<AudioDocument>();
    ASSERT_TRUE(doc_->Load(path_));
    std::stop_source cancel;
    PeaksOptions options;
    options.cancel = cancel.get_token();
    options.chunkFrames = 10;
    uint32_t expectedFirst = 0;
    options.onChunk = [&](uint32_t first, std::span<const FramePeak> peaks) {
        EXPECT_EQ(first, expectedFirst);
        expectedFirst = first + static_cast<uint32_t>(peaks.size());
        if (expectedFirst >= 30) cancel.request_stop();
    };
    std::vector<FramePeak> out;
    EXPECT_TRUE(FailedWith(MeasureSourcePeaks(Index(), options, out), FailureKind::Cancelled));
    EXPECT_EQ(expectedFirst, 30u);

    options.cancel = {};  // never stops
    expectedFirst = 0;
    options.onChunk = [&](uint32_t first, std::span<const FramePeak> peaks) {
        EXPECT_EQ(first, expectedFirst);
        expectedFirst = first + static_cast<uint32_t>(peaks.size());
    };
    EXPECT_TRUE(MeasureSourcePeaks(Index(), options, out).ok());
    EXPECT_EQ(expectedFirst, Index().Count());
}

// ---- The key of a source file's state -----------------------------------------

// What neither time shows (a rewrite on a file system with coarse
// timestamps, an image restored with its times): figures written for one
// key are read for exactly that key.
TEST(PeakCacheKeys, FiguresAreReadOnlyForTheKeyTheyWereWrittenFor) {
    peakstest::ScratchCache cache;
    PeakCacheKey written;
    written.file = SourceIdentity{0x801, 123456, 4000000, 1700000000, 250000000};
    written.changedSeconds = 1700000100;
    written.changedNanoseconds = 5;
    written.fingerprint = 0x0123456789ABCDEF;
    const std::vector<FramePeak> figures = {{0.5f, 0.25f}, {1.0f, 0.7f}, {0.0f, 0.0f}};
    ASSERT_TRUE(WritePeakCache(written, figures));

    struct Case {
        const char* name;
        std::function<void(PeakCacheKey&)> change;
        bool read;
    };
    const Case cases[] = {
        {"the same state", [](PeakCacheKey&) {}, true},
        {"other contents, times and size unchanged", [](PeakCacheKey& k) { k.fingerprint ^= 1; }, false},
        {"status changed a second later", [](PeakCacheKey& k) { k.changedSeconds += 1; }, false},
        {"status changed a nanosecond later", [](PeakCacheKey& k) { k.changedNanoseconds += 1; }, false},
        {"modification time a second earlier", [](PeakCacheKey& k) { k.file.modifiedSeconds -= 1; }, false},
        {"other size", [](PeakCacheKey& k) { k.file.size += 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeakCacheKey key = written;
        c.change(key);
        std::vector<FramePeak> out;
        EXPECT_EQ(ReadPeakCache(key, static_cast<uint32_t>(figures.size()), out), c.read);
        EXPECT_EQ(out, c.read ? figures : std::vector<FramePeak>{});
    }
}

// The fingerprint reads a few blocks: the first and the last are among
// them, and a rewrite of every frame (as a gain tool makes) touches them
// all; the size counts too, and a small file is read whole.
TEST(PeakCacheKeys, TheFingerprintFollowsTheContentsAndTheSize) {
    test::ScratchDir dir;
    const std::string original = dir.File("original"), copy = dir.File("copy");
    using Bytes = std::vector<uint8_t>;
    const auto fingerprint = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        struct stat st {};
        EXPECT_EQ(::fstat(fd, &st), 0);
        const std::optional<uint64_t> f = ContentFingerprint(fd, static_cast<uint64_t>(st.st_size));
        ::close(fd);
        EXPECT_TRUE(f) << path;
        return f.value_or(0);
    };
    struct Case {
        const char* name;
        size_t size;
        std::function<void(Bytes&)> edit;
        bool changes;
    };
    const Case cases[] = {
        {"nothing changed", 3000000, [](Bytes&) {}, false},
        {"the first byte", 3000000, [](Bytes& b) { b.front() ^= 1; }, true},
        {"the last byte", 3000000, [](Bytes& b) { b.back() ^= 1; }, true},
        {"a byte in every 417", 3000000,
         [](Bytes& b) {
             for (size_t i = 36; i < b.size(); i += 417) b[i] ^= 0x10;
         },
         true},
        {"one byte longer", 3000000, [](Bytes& b) { b.push_back(b.back()); }, true},
        {"small, a byte in the middle", 10000, [](Bytes& b) { b[5000] ^= 1; }, true},
        {"small, one byte shorter", 10000, [](Bytes& b) { b.pop_back(); }, true},
        {"empty, nothing changed", 0, [](Bytes&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        WriteAll(original, bytes);
        c.edit(bytes);
        WriteAll(copy, bytes);
        EXPECT_EQ(fingerprint(original) != fingerprint(copy), c.changes);
    }
    // A file shorter than the size it is said to have has no fingerprint.
    const int fd = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(ContentFingerprint(fd, 1));
    ::close(fd);
}

// ---- A faded document frame ----------------------------------------------------

TEST_F(PeakCacheTest, FadedFramesAreScaledByTheGainStepsASaveTakesOff) {
    std::vector<FramePeak> source;
    ASSERT_TRUE(Measure(source).ok());
    AudioDocument& doc = *doc_;
    const uint32_t n = doc.GetFrameCount();
    doc.FadeIn(10, 40);
    doc.GainDown(60, 70);
    for (uint32_t i = 0; i < n; ++i) {
        const FrameEntry* e = doc.Frame(i);
        const int steps = e->index->LevelAt(e->entry) - e->level;
        const FramePeak scaled = ScaledByFade(doc, i, source[e->entry]);
        const double factor = std::pow(2.0, -steps / 4.0);
        EXPECT_NEAR(scaled.peak, source[e->entry].peak * factor, 1e-6) << i;
        EXPECT_NEAR(scaled.rms, source[e->entry].rms * factor, 1e-6) << i;
        if ((i >= 10 && i < 40) || (i >= 60 && i <= 70)) EXPECT_GT(steps, 0) << i;
        else EXPECT_EQ(steps, 0) << i;
    }
    EXPECT_FLOAT_EQ(GainStepAmplitude(4), 0.5f);
    EXPECT_FLOAT_EQ(GainStepAmplitude(-8), 4.0f);

    // What the save writes sounds like that: the saved file's own peaks,
    // for frames lowered as much as the frame before them (so the decoder's
    // overlap from that frame is lowered alike), within rounding.  (After
    // the save the document's frames are the saved file's: the figures it
    // should show are taken before.)
    std::vector<FramePeak> expected(n);
    std::vector<int> steps(n);
    for (uint32_t i = 0; i < n; ++i) {
        const FrameEntry* e = doc.Frame(i);
        expected[i] = ScaledByFade(doc, i, source[e->entry]);
        steps[i] = e->index->LevelAt(e->entry) - e->level;
    }
    const std::string saved = dir_.File("saved.mp3");
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    AudioDocument reopened;
    ASSERT_TRUE(reopened.Load(saved));
    std::vector<FramePeak> savedPeaks;
    PeaksOptions noCache;
    noCache.useCache = false;
    ASSERT_TRUE(LoadOrMeasurePeaks(*reopened.Frame(0)->index, noCache, savedPeaks).ok());
    ASSERT_EQ(savedPeaks.size(), n);
    int compared = 0, lowered = 0;
    for (uint32_t i = 2; i < n; ++i) {
        if (steps[i] != steps[i - 1] || expected[i].rms < 0.01f) continue;  // too few units to judge a ratio
        EXPECT_NEAR(savedPeaks[i].rms, expected[i].rms, 0.02 * expected[i].rms + 1.0 / 32768)
            << i << ": " << steps[i] << " steps";
        ++compared;
        lowered += steps[i] > 0;
    }
    EXPECT_GT(lowered, 5);
    EXPECT_GT(compared, static_cast<int>(n) / 2);
}

TEST_F(PeakCacheTest, AnArrivalShowsWhereItsEntriesLieInTheDocument) {
    doc_ = std::make_unique<AudioDocument>();
    ASSERT_TRUE(doc_->Load(path_));
    AudioDocument& doc = *doc_;
    const FrameIndex* index = doc.Frame(0)->index;
    // Entries 10..19 pasted in front: document frames 0..9 are entries
    // 10..19, frames 10.. are entries 0...
    ClipboardBlock block;
    doc.CopyFrames(block, 10, 19);
    doc.PasteFrames(block, 0);
    ReleaseClipboardFrames(block);  // the document holds its own copies
    ASSERT_EQ(doc.Frame(0)->entry, 10u);
    struct Case {
        uint32_t firstFrame, lastFrame, first, count;
        bool shows;
    };
    const Case cases[] = {
        {0, 5, 12, 3, true},     // frames 2..4
        {0, 5, 16, 4, false},    // frames 6..9, and 26..29 further on
        {0, 5, 0, 4, false},     // frames 10..13
        {0, 12, 0, 4, true},     // frames 10..12 of them
        {11, 11, 0, 1, false},   // frame 10
        {11, 11, 1, 1, true},    // frame 11
        {25, 40, 15, 1, true},   // frame 5, and frame 25
        {0, 100, 12, 0, false},  // nothing arrived
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrivalShows(doc, c.firstFrame, c.lastFrame, index, c.first, c.count), c.shows)
            << c.firstFrame << ".." << c.lastFrame << " entries " << c.first << " +" << c.count;
    EXPECT_FALSE(ArrivalShows(doc, 0, 100, nullptr, 0, 10));
}

// ---- The background worker ----------------------------------------------------------

TEST_F(PeakCacheTest, WorkerHandsTheFiguresToTheUiThreadAsTheyArrive) {
    std::vector<FramePeak> reference;
    ASSERT_TRUE(Measure(reference).ok());
    ASSERT_EQ(::unlink(CachePath().c_str()), 0);
    AudioDocument& doc = *doc_;
    doc.GainDown(0, 20);

    test::QueuedUserInterface ui;
    int arrivals = 0;
    PeaksOptions options;
    options.chunkFrames = 16;
    {
        uint32_t next = 0;
        WaveformPeaks peaks(
            ui,
            [&](const FrameIndex* index, uint32_t first, uint32_t count) {
                if (count == 0) return;  // the worker is done
                EXPECT_EQ(index, doc.Frame(0)->index);
                EXPECT_EQ(first, next);
                next = first + count;
                ++arrivals;
            },
            options);
        peaks.Start(doc);
        EXPECT_FALSE(peaks.FrameFigures(doc, 0));  // nothing before the UI thread runs the tasks
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!peaks.Complete() && std::chrono::steady_clock::now() < deadline) {
            if (ui.Pump() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(peaks.Complete());
        EXPECT_GT(arrivals, 2);
        EXPECT_EQ(next, doc.GetFrameCount());
        EXPECT_EQ(peaks.FramesArrived(), doc.GetFrameCount());
        for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
            const std::optional<FramePeak> f = peaks.FrameFigures(doc, i);
            ASSERT_TRUE(f) << i;
            EXPECT_EQ(*f, ScaledByFade(doc, i, reference[i])) << i;
        }
        // A second start finds every source measured: no worker, nothing posted.
        peaks.Start(doc);
        EXPECT_TRUE(peaks.Complete());
        EXPECT_EQ(ui.Pump(), 0u);
    }

    // Dropped while the worker runs: it is cancelled and joined, and what
    // it posted reaches nobody.
    ASSERT_EQ(::unlink(CachePath().c_str()), 0);
    {
        WaveformPeaks peaks(
            ui, [&](const FrameIndex*, uint32_t, uint32_t) { ADD_FAILURE() << "arrival after the end"; }, options);
        peaks.Start(doc);
    }
    ui.Pump();
}

}  // namespace
}  // namespace miravel
