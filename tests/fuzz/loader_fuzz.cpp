// libFuzzer target for the RIFF chunk reader, the stream loader and the
// exporter.
//
// The file bytes go into an in-memory file (memfd) that every component
// opens by path (/proc/self/fd/N), so each reads it through its own
// descriptor the way it reads a file on disk.  One input drives three rounds:
//
//   1. RiffChunkFile reading: OpenRead with or without a format buffer,
//      CountIndexRecords (leave true or false), ReadIndexRecord until it
//      fails, ReadMarkers with a small and a large capacity.  Every result
//      is compared with a small model of the chunk walk written here (chunk
//      sizes cut to the form and the file, pad bytes, the writer's alignment
//      spaces), and the records and markers with the file's own bytes.  The
//      caller's buffers are heap blocks of exactly the capacity passed, so a
//      write past it is an AddressSanitizer report; bytes beyond what a call
//      claims to have read must be untouched.
//   2. StreamLoader: Open (marker buffer of a small or large capacity, or
//      none) and Scan, through a subclass that records every OnFrameIndexed
//      call.  Checked: Open accepts what the file's format says it should;
//      frame numbers run 1..n with no gap; every call shows the entry the
//      index holds; a scanned frame lies whole inside the file, starts
//      after the previous one's start, carries a Layer III header whose
//      fields the entry repeats, and the running time adds up; frames from
//      an index chunk are its records, less those that point outside the
//      file; markers fit the capacity and are the file's 'mark' bytes;
//      OnScanFinished comes once; the index holds one reference per entry
//      plus the loader's, which the loader gives back when it opens another
//      file (a leak is a LeakSanitizer report).
//   3. StreamExporter: ExportFrames of the loaded range (first to last
//      indexed frame) to a second memfd.  The new index's entries are
//      consecutive: entry 0 at 0, each at a Layer III header of the output,
//      each offset plus its frame's length the next offset, the last ending
//      where the output ends.  For a scanned file the exporter finds the
//      loader's frames: the same count, the same entry fields, the same
//      bits (the CRC field renewed), and the output is exactly their bytes:
//      at most the input plus what neighbouring frames share where one
//      starts inside the previous one.  Where frames do not start on a byte
//      boundary these checks go by the name "export-unaligned", where
//      scanned frames overlap by "export-overlap".  With a flag, ExportRiff
//      writes the same range as a RIFF file, which the loader then reopens
//      from its index chunk: the same frames, entries shifted by the 'data'
//      offset, the markers passed in.
//   4. For a raw file (not RIFF): ExportFrames from bit 0 to the end, the
//      one pass in which `miravel convert` writes a raw file without
//      indexing it first, writes the loader's frames as in round 3 (none
//      when the loader found none).
//   5. A save from a source changed under it: the input is left as it is,
//      cut short, or has bytes flipped with its modification time put back
//      (so that only its frames can tell), chosen by the flags' top bits;
//      then ExportFrames of the loaded range checked against the loader's
//      index, as a document saves.  It either fails or writes exactly the
//      indexed frames: one per entry, each the Layer III frame that now
//      starts at the entry's offset, with the entry's sampling rate.  On an
//      unchanged scanned file whose round 3 found the loader's frames it
//      must succeed and write what round 3 wrote.
//
// Input layout: kKnobBytes knob bytes, then the file.
//   [0]  flags (kFlag*; the top two bits choose round 5's change)
//   [1]  capacity of the reader's format buffer, 0..63 bytes
//   [2]  the small marker capacity, 0..255 bytes
//   [3]  the loader's ring size: 0 for the one it uses by default
//        (kIndexRingSize), else mapped onto 8000..60000
//
// A violated check prints what failed and aborts, which libFuzzer reports
// as a crash and saves the input.  MIRAVEL_FUZZ_TOLERATE (comma-separated
// check names) lets a known, already reported fault pass while fuzzing looks
// for others; MIRAVEL_FUZZ_VERBOSE=1 prints what each input exercised.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define MIRAVEL_FUZZ_TARGET "loader_fuzz"
#include "tests/fuzz/fuzz_check.h"

#include "bitstream/bitstream_parser.h"
#include "bitstream/frame_header.h"
#include "resources/user_interface.h"
#include "stream/frame_index.h"
#include "stream/info_frame.h"
#include "stream/riff_chunk_file.h"
#include "stream/stream_exporter.h"
#include "stream/stream_loader.h"

using namespace miravel;
using namespace miravel::bitstream;

namespace {

constexpr size_t kKnobBytes = 4;
constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr uint32_t kLargeMarkerCapacity = 64 * 1024;
constexpr uint8_t kFill = 0xA5;  // what the caller's buffers hold before a call

constexpr uint8_t kFlagFormatBuffer = 1u << 0;   // reader: OpenRead with a format buffer
constexpr uint8_t kFlagLeave = 1u << 1;          // reader: CountIndexRecords(true)
constexpr uint8_t kFlagMpegForm = 1u << 2;       // reader: form "MPEG" instead of "WAVE"
constexpr uint8_t kFlagNoMarkers = 1u << 3;      // loader: Open without a marker buffer
constexpr uint8_t kFlagSmallMarkers = 1u << 4;   // loader: the small marker capacity
constexpr uint8_t kFlagRiffExport = 1u << 5;     // exporter: also ExportRiff and reopen
constexpr unsigned kChangeShift = 6;             // round 5: 0 unchanged, 1 cut short, 2 and 3 bytes flipped

using u64 = unsigned long long;

using ::miravel::fuzz::Fail;
using ::miravel::fuzz::Tolerated;

// --- Files -----------------------------------------------------------------

struct MemFile {
    int fd = -1;
    std::string path;

    explicit MemFile(const char* name) {
        fd = memfd_create(name, MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    // Written first and cut after, so the file keeps its pages between runs.
    void Load(const std::vector<uint8_t>& bytes) const {
        if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
            ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
            std::perror("loader_fuzz: preparing a memfd");
            std::abort();
        }
    }

    void Empty() const {
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
            std::perror("loader_fuzz: emptying a memfd");
            std::abort();
        }
    }

    std::vector<uint8_t> Contents() const {
        struct stat st {};
        if (fstat(fd, &st) != 0) std::abort();
        std::vector<uint8_t> out(static_cast<size_t>(st.st_size));
        if (!out.empty() && pread(fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) std::abort();
        return out;
    }
};

MemFile& Input() {
    static MemFile f("loader_fuzz_in");
    return f;
}
MemFile& RawOutput() {
    static MemFile f("loader_fuzz_raw");
    return f;
}
MemFile& RiffOutput() {
    static MemFile f("loader_fuzz_riff");
    return f;
}

// A heap block of exactly `n` bytes (AddressSanitizer sees a write past
// it), filled with kFill.
std::unique_ptr<uint8_t[]> Block(size_t n) {
    std::unique_ptr<uint8_t[]> b(new uint8_t[n]);
    std::memset(b.get(), kFill, n);
    return b;
}

// memcmp without its null-pointer restriction for empty ranges.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

bool Untouched(const uint8_t* b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (b[i] != kFill) return false;
    return true;
}

// --- Byte fields, read here without the program's helpers --------------------

uint32_t Le(const uint8_t* p, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = n; i-- > 0;) v = v << 8 | p[i];
    return v;
}

unsigned BitsAt(const std::vector<uint8_t>& b, uint64_t bit, unsigned n) {
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit) v = (v << 1) | ((b[bit >> 3] >> (7 - (bit & 7))) & 1u);
    return v;
}

// The header at `bit` of `b`, its frameBits 0 when there is none there.
FrameHeader HeaderAt(const std::vector<uint8_t>& b, uint64_t bit) {
    FrameHeader h{};
    if (bit + 32 > uint64_t{b.size()} * 8u) return h;
    SplitHeaderWord(BitsAt(b, bit, 16) << 16 | BitsAt(b, bit + 16, 16), h);
    h.frameBits = h.sync == 0x7FF ? ValidateHeader(h).value_or(0) : 0;
    return h;
}

bool SameEntry(const FrameIndexEntry& a, const FrameIndexEntry& b, bool withOffset) {
    return (!withOffset || a.bitOffset == b.bitOffset) && a.level == b.level && a.sampleRate == b.sampleRate &&
           a.mode == b.mode && a.bitrateKbps == b.bitrateKbps && a.durationMs == b.durationMs &&
           a.endTimeMs == b.endTimeMs;
}

// --- Model of the chunk walk --------------------------------------------------
//
// The reader's documented behaviour over the bytes in memory: a form of
// `8 + size` bytes cut to the file; chunks from offset 12, each an 8-byte
// header and its data, an odd size followed by a pad byte; 1 to 3 spaces up
// to a 4-aligned offset are stepped over; a chunk's size is cut to what the
// form holds; searches run forward from where the last one left off.
struct RiffModel {
    struct Chunk {
        char id[4] = {};
        uint64_t size = 0;
        uint64_t data = 0;
    };

    const std::vector<uint8_t>& f;
    uint64_t formEnd = 0;
    uint64_t pos = 0;
    uint64_t dataOffset = 0, dataSize = 0;
    uint32_t recordSize = 0;
    uint64_t recordPos = 0, recordEnd = 0;

    explicit RiffModel(const std::vector<uint8_t>& bytes) : f(bytes) {}

    bool Open(const char* form) {
        if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, form, 4) != 0)
            return false;
        formEnd = std::min<uint64_t>(8 + uint64_t{Le(f.data() + 4, 4)}, f.size());
        pos = 12;
        dataOffset = dataSize = 0;
        recordSize = 0;
        return true;
    }

    bool Next(Chunk& c) {
        if (pos % 4 != 0 && pos + 8 <= formEnd) {
            const uint64_t n = 4 - pos % 4;
            bool spaces = true;
            for (uint64_t i = 0; i < n; ++i) spaces = spaces && f[pos + i] == ' ';
            if (spaces) pos += n;
        }
        if (pos + 8 > formEnd) return false;
        std::memcpy(c.id, f.data() + pos, 4);
        const uint64_t declared = Le(f.data() + pos + 4, 4);
        c.data = pos + 8;
        c.size = std::min(declared, formEnd - c.data);
        pos = c.data + declared + (declared & 1u);
        if (std::memcmp(c.id, "data", 4) == 0) {
            dataOffset = c.data;
            dataSize = c.size;
        }
        return true;
    }

    bool Find(const char* id, Chunk& out) {
        Chunk c;
        while (Next(c)) {
            if (std::memcmp(c.id, id, 4) == 0) {
                out = c;
                return true;
            }
        }
        pos = formEnd;
        return false;
    }

    // Reads the format as OpenRead does: true when a 'fmt ' chunk was found;
    // `n` bytes of it are at `from`.
    bool Format(size_t capacity, uint64_t& from, size_t& n) {
        Chunk c;
        if (!Find("fmt ", c)) {
            pos = 12;
            n = 0;
            return false;
        }
        from = c.data;
        n = static_cast<size_t>(std::min<uint64_t>(c.size, capacity));
        return true;
    }

    uint32_t CountRecords(bool leave) {
        Chunk c;
        recordSize = 0;
        if (Find("sync", c)) {
            recordSize = 20;
        } else {
            pos = 12;
            if (Find("syn1", c)) recordSize = 24;
        }
        if (recordSize == 0) {
            pos = 12;
            return 0;
        }
        recordPos = c.data;
        recordEnd = c.data + c.size;
        if (!leave) pos = c.data;
        return static_cast<uint32_t>(std::min<uint64_t>(c.size / recordSize, UINT32_MAX));
    }

    bool NextRecord(FrameIndexEntry& e) {
        if (recordSize == 0 || recordPos + recordSize > recordEnd) return false;
        const uint8_t* r = f.data() + recordPos;
        recordPos += recordSize;
        if (recordSize == 24) {
            e.bitOffset = uint64_t{Le(r, 4)} | uint64_t{Le(r + 4, 4)} << 32;
            e.level = static_cast<uint16_t>(Le(r + 8, 2));
            e.sampleRate = Le(r + 10, 4);
            e.mode = static_cast<uint16_t>(Le(r + 14, 2));
            e.bitrateKbps = static_cast<uint16_t>(Le(r + 16, 2));
            e.durationMs = static_cast<uint16_t>(Le(r + 18, 2));
            e.endTimeMs = Le(r + 20, 4);
        } else {
            e.bitOffset = Le(r, 4);
            e.level = static_cast<uint16_t>(Le(r + 4, 2));
            e.sampleRate = Le(r + 6, 4);
            e.mode = static_cast<uint16_t>(Le(r + 10, 2));
            e.bitrateKbps = static_cast<uint16_t>(Le(r + 12, 2));
            e.durationMs = static_cast<uint16_t>(Le(r + 14, 2));
            e.endTimeMs = Le(r + 16, 4);
        }
        return true;
    }

    // ReadMarkers: true with `n` bytes at `from`, or false.
    bool Markers(uint32_t capacity, uint64_t& from, uint32_t& n) {
        Chunk c;
        n = 0;
        if (!Find("mark", c)) {
            pos = 12;
            return false;
        }
        from = c.data;
        n = static_cast<uint32_t>(std::min<uint64_t>(c.size, capacity));
        return true;
    }
};

// Counts for MIRAVEL_FUZZ_VERBOSE.
struct Stats {
    bool riffOpened = false;
    uint32_t records = 0;
    uint32_t markerBytes = 0;
    bool loaderOpened = false;
    bool indexChunk = false;
    uint32_t frames = 0;
    uint32_t overlaps = 0;  // scanned frames starting inside the previous one
    uint32_t exported = 0;
    bool offBoundary = false;  // frames not starting on a byte boundary went through the exporter
    bool riffRoundTrip = false;
};

// --- Round 1: the chunk reader ------------------------------------------------

void ReaderRound(const std::vector<uint8_t>& file, const char* path, uint8_t flags, size_t formatCapacity,
                 uint32_t smallMarkerCapacity, Stats& stats) {
    const char* form = (flags & kFlagMpegForm) ? "MPEG" : "WAVE";
    const bool withFormat = flags & kFlagFormatBuffer;
    const bool leave = flags & kFlagLeave;
    RiffModel m(file);
    RiffChunkFile r;

    const auto format = Block(formatCapacity);
    const bool opened = withFormat ? r.OpenRead(path, form, format.get(), formatCapacity) : r.OpenRead(path, form);
    const bool expectOpen = m.Open(form);
    CHECK("reader-open", opened == expectOpen, "OpenRead(%s) returned %d for a %zu-byte file that %s", form, opened,
          file.size(), expectOpen ? "is a RIFF form of that type" : "is not a RIFF form of that type");
    CHECK("reader-open", r.IsOpen() == opened, "IsOpen() is %d after OpenRead returned %d", r.IsOpen(), opened);
    if (!opened) {
        CHECK("reader-format", Untouched(format.get(), 0, formatCapacity), "a failed OpenRead wrote the format buffer");
        return;
    }
    stats.riffOpened = true;
    CHECK("reader-open", r.FileSize() == file.size(), "FileSize() %llu, the file has %zu bytes", (u64)r.FileSize(),
          file.size());

    if (withFormat) {
        uint64_t from = 0;
        size_t n = 0;
        m.Format(formatCapacity, from, n);
        CHECK("reader-format", SameBytes(format.get(), file.data() + from, n),
              "the format buffer does not hold the %zu bytes of the 'fmt ' chunk at offset %llu", n, (u64)from);
        CHECK("reader-format", Untouched(format.get(), n, formatCapacity),
              "OpenRead wrote past the %zu bytes of the 'fmt ' chunk it had (capacity %zu)", n, formatCapacity);
    }

    const uint32_t count = r.CountIndexRecords(leave);
    const uint32_t expectCount = m.CountRecords(leave);
    CHECK("reader-count", count == expectCount, "CountIndexRecords(%d) gave %u, the file holds %u records", leave,
          count, expectCount);
    stats.records = count;
    uint32_t read = 0;
    FrameIndexEntry got{}, want{};
    while (read <= count && r.ReadIndexRecord(got)) {
        CHECK("reader-record", m.NextRecord(want), "ReadIndexRecord gave record %u of %u", read + 1, count);
        CHECK("reader-record", SameEntry(got, want, true),
              "record %u: offset %llu level %u rate %u mode %u kbps %u ms %u end %u; the bytes say offset %llu level "
              "%u rate %u mode %u kbps %u ms %u end %u",
              read, (u64)got.bitOffset, got.level, got.sampleRate, got.mode, got.bitrateKbps, got.durationMs,
              got.endTimeMs, (u64)want.bitOffset, want.level, want.sampleRate, want.mode, want.bitrateKbps,
              want.durationMs, want.endTimeMs);
        ++read;
    }
    CHECK("reader-record", read == count, "ReadIndexRecord gave %u records, CountIndexRecords said %u", read, count);
    CHECK("reader-record", !r.ReadIndexRecord(got), "ReadIndexRecord gave a record after failing");

    // Two marker reads: the second searches on from where the first left.
    const uint32_t capacities[2] = {smallMarkerCapacity, kLargeMarkerCapacity};
    for (const uint32_t capacity : capacities) {
        const auto markers = Block(capacity);
        uint32_t length = capacity;
        const bool found = r.ReadMarkers(markers.get(), length);
        uint64_t from = 0;
        uint32_t n = 0;
        const bool expectFound = m.Markers(capacity, from, n);
        CHECK("reader-markers", found == expectFound, "ReadMarkers returned %d, expected %d", found, expectFound);
        CHECK("reader-markers", length == n && length <= capacity,
              "ReadMarkers gave %u bytes with capacity %u; the 'mark' chunk offers %u", length, capacity, n);
        CHECK("reader-markers", SameBytes(markers.get(), file.data() + from, n),
              "the marker bytes differ from the 'mark' chunk at offset %llu", (u64)from);
        CHECK("reader-markers", Untouched(markers.get(), n, capacity), "ReadMarkers wrote past the %u bytes it read",
              n);
        stats.markerBytes = std::max(stats.markerBytes, n);
    }
    CHECK("reader-data", r.DataOffset() == m.dataOffset && r.DataSize() == m.dataSize,
          "the 'data' chunk is at %llu (%llu bytes), the walk met it at %llu (%llu bytes)", (u64)r.DataOffset(),
          (u64)r.DataSize(), (u64)m.dataOffset, (u64)m.dataSize);
    r.Close();
    CHECK("reader-close", !r.IsOpen(), "IsOpen() after Close");
}

// --- Round 2: the loader ---------------------------------------------------------

class RecordingLoader : public IndexedFrameSink, public StreamLoader {
public:
    RecordingLoader() : StreamLoader(SilentUi(), this) {}
    std::vector<FrameIndexEntry> calls;
    unsigned finished = 0;

    void Reset() {
        calls.clear();
        finished = 0;
    }

protected:
    void OnFrameIndexed(FrameIndex* index, uint32_t frameNumber, uint16_t level, uint64_t bitOffset,
                        uint32_t sampleRate, uint16_t mode, uint16_t bitrateKbps, uint16_t durationMs,
                        uint32_t endTimeMs) override {
        CHECK("loader-calls", finished == 0, "OnFrameIndexed after OnScanFinished");
        CHECK("loader-calls", index != nullptr && index == Index(), "OnFrameIndexed with index %p, the loader's is %p",
              static_cast<void*>(index), static_cast<void*>(Index()));
        CHECK("loader-calls", frameNumber == calls.size() + 1, "frame number %u after %zu calls", frameNumber,
              calls.size());
        CHECK("loader-calls", index->Count() == frameNumber, "frame number %u with %u entries in the index",
              frameNumber, index->Count());
        const FrameIndexEntry e{bitOffset, level, sampleRate, mode, bitrateKbps, durationMs, endTimeMs};
        FrameIndexEntry stored{};
        CHECK("loader-calls", index->EntryAt(frameNumber - 1, stored) && SameEntry(stored, e, true),
              "frame %u: the call shows offset %llu, the index holds %llu (or other fields differ)", frameNumber,
              (u64)bitOffset, (u64)stored.bitOffset);
        calls.push_back(e);
    }
    void OnScanFinished() override { ++finished; }
};

// What Open should make of the file, from its bytes.
struct LoaderExpectation {
    bool accepted = true;
    bool indexChunk = false;
    bool markersRead = false;  // the loader reads a 'mark' chunk
    uint64_t markerFrom = 0;
    uint32_t markerBytes = 0;
    std::vector<FrameIndexEntry> records;  // index-chunk mode: the frames it yields
    bool raw = false;                      // neither a RIFF "WAVE" nor a RIFF "MPEG" file
};

LoaderExpectation Expect(const std::vector<uint8_t>& file, bool withMarkers, uint32_t markerCapacity) {
    LoaderExpectation x;
    RiffModel m(file);
    if (m.Open("WAVE")) {
        // A short 'fmt ' chunk reads as Layer III (identifier 4), MPEG-1.
        uint8_t format[40] = {};
        format[18] = 4;
        format[30] = 0x10;
        uint64_t from = 0;
        size_t n = 0;
        m.Format(sizeof format, from, n);
        if (n > 0) std::memcpy(format, file.data() + from, n);
        const uint32_t tag = Le(format, 2);
        if (tag != 0x0050 && tag != 0x0055) {
            x.accepted = false;
            return x;
        }
        const uint32_t records = m.CountRecords(true);
        if (withMarkers) x.markersRead = m.Markers(markerCapacity, x.markerFrom, x.markerBytes);
        const uint32_t layer = Le(format + 18, 2);
        if (layer != 1 && layer != 4) {
            x.accepted = false;
            return x;
        }
        if (records > 0) {
            x.indexChunk = true;
            RiffModel again(file);
            again.Open("WAVE");
            const uint32_t n2 = again.CountRecords(false);
            FrameIndexEntry e{};
            for (uint32_t i = 0; i < n2 && again.NextRecord(e); ++i)
                if (e.bitOffset / 8u + 4u <= file.size()) x.records.push_back(e);
        }
    } else if (m.Open("MPEG")) {
        if (withMarkers) x.markersRead = m.Markers(markerCapacity, x.markerFrom, x.markerBytes);
    } else {
        x.raw = true;
    }
    return x;
}

// Checks the frames of a scan against the file's bytes.
void CheckScannedFrames(const std::vector<uint8_t>& file, const std::vector<FrameIndexEntry>& frames,
                        uint32_t& overlaps) {
    const uint64_t fileBits = uint64_t{file.size()} * 8u;
    uint64_t previousStart = 0, previousEnd = 0;
    double running = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameIndexEntry& e = frames[i];
        const FrameHeader h = HeaderAt(file, e.bitOffset);
        CHECK("scan-frame", h.frameBits > 0 && h.layer == kLayerIII,
              "frame %zu at bit %llu: no Layer III header there (sync %03x, %u bits, layer %u)", i + 1,
              (u64)e.bitOffset, h.sync, h.frameBits, h.layer);
        CHECK("scan-frame", e.bitOffset + h.frameBits <= fileBits,
              "frame %zu at bit %llu of %u bits runs past the end of the %zu-byte file", i + 1, (u64)e.bitOffset,
              h.frameBits, file.size());
        // Frames come in file order.  They may overlap: after a frame whose
        // successor is missing, the parser searches again from inside it and
        // may hand out a frame that starts there (a damaged frame followed
        // by an intact one); the exporter then writes both.
        CHECK("scan-order", i == 0 || e.bitOffset > previousStart,
              "frame %zu at bit %llu does not start after the previous frame (bit %llu)", i + 1, (u64)e.bitOffset,
              (u64)previousStart);
        overlaps += i > 0 && e.bitOffset < previousEnd;
        previousStart = e.bitOffset;
        previousEnd = e.bitOffset + h.frameBits;
        const float duration = FrameDurationMs(h);
        running += duration;
        CHECK("scan-fields",
              e.sampleRate == SamplingRateHz(h) && e.mode == h.mode &&
                  e.bitrateKbps == static_cast<uint16_t>(BitrateKbps(h).value_or(0)) &&
                  e.durationMs == static_cast<uint16_t>(duration) && e.endTimeMs == static_cast<uint32_t>(running),
              "frame %zu at bit %llu: rate %u mode %u kbps %u ms %u end %u; its header says rate %u mode %u kbps %d "
              "ms %u, end %u",
              i + 1, (u64)e.bitOffset, e.sampleRate, e.mode, e.bitrateKbps, e.durationMs, e.endTimeMs,
              SamplingRateHz(h), h.mode, BitrateKbps(h) ? static_cast<int>(*BitrateKbps(h)) : -1,
              static_cast<unsigned>(duration),
              static_cast<unsigned>(running));
    }
}

// --- Round 3: the exporter --------------------------------------------------------

// True when some entry of `index` does not stand at a Layer III header of
// `out` but one starts 1 to 7 bits after it: the exporter wrote a frame that
// did not start on a byte boundary together with the bits before it.
bool OffBoundaryFrames(const FrameIndex& index, const std::vector<uint8_t>& out) {
    auto layer3At = [&out](uint64_t bit) {
        const FrameHeader h = HeaderAt(out, bit);
        return h.frameBits > 0 && h.layer == kLayerIII;
    };
    for (uint32_t i = 0; i < index.Count(); ++i) {
        const uint64_t at = index.BitOffsetAt(i);
        if (layer3At(at)) continue;
        for (unsigned k = 1; k < 8; ++k)
            if (layer3At(at + k)) return true;
    }
    return false;
}

// Checks that the entries of `index` lie back to back in `out`, from
// `firstByte` on, each at a Layer III header, the last ending at `endByte`.
void CheckConsecutive(const char* check, const char* what, const FrameIndex& index, const std::vector<uint8_t>& out,
                      uint64_t firstByte, uint64_t endByte) {
    uint64_t expected = firstByte * 8u;
    for (uint32_t i = 0; i < index.Count(); ++i) {
        const uint64_t at = index.BitOffsetAt(i);
        CHECK(check, at == expected, "%s: entry %u at bit %llu, the previous frame ended at bit %llu", what, i,
              (u64)at, (u64)expected);
        const FrameHeader h = HeaderAt(out, at);
        CHECK(check, h.frameBits > 0 && h.layer == kLayerIII,
              "%s: entry %u at bit %llu of the output is not at a Layer III header (sync %03x, %u bits)", what, i,
              (u64)at, h.sync, h.frameBits);
        expected = at + h.frameBits;
    }
    CHECK(check, index.Count() == 0 || expected == endByte * 8u,
          "%s: the last frame ends at bit %llu, the frames end at byte %llu", what, (u64)expected, (u64)endByte);
}

// The exporter's frames against the loader's, one for one: the same entry
// fields, the same bits but for the CRC field the exporter renews, and the
// output exactly their bytes.
void CheckSameFrames(const char* sizeCheck, const char* bitsCheck, const std::vector<uint8_t>& file,
                     const FrameIndex& loaded, const FrameIndex& written, const std::vector<uint8_t>& out) {
    // The output is the frames back to back, each its whole bytes: the
    // input's size less the junk between frames, plus what frames share
    // where one starts inside the previous one.
    uint64_t frameBytes = 0, shared = 0, previousEnd = 0;
    for (uint32_t i = 0; i < loaded.Count(); ++i) {
        const uint64_t at = loaded.BitOffsetAt(i);
        const uint64_t endBit = at + HeaderAt(file, at).frameBits;
        frameBytes += (endBit - at) / 8;
        if (i > 0 && at < previousEnd) shared += (previousEnd - at + 7) / 8;
        previousEnd = endBit;
    }
    CHECK(sizeCheck, out.size() == frameBytes && frameBytes <= file.size() + shared,
          "%zu bytes written for %u frames of a %zu-byte file; the frames have %llu bytes, %llu of them shared with "
          "the previous frame",
          out.size(), written.Count(), file.size(), (u64)frameBytes, (u64)shared);
    for (uint32_t i = 0; i < loaded.Count(); ++i) {
        FrameIndexEntry src{}, dst{};
        loaded.EntryAt(i, src);
        written.EntryAt(i, dst);
        CHECK("export-entries", SameEntry(src, dst, false),
              "frame %u: the loader's entry (rate %u mode %u kbps %u ms %u end %u level %u) differs from the "
              "exporter's (rate %u mode %u kbps %u ms %u end %u level %u)",
              i, src.sampleRate, src.mode, src.bitrateKbps, src.durationMs, src.endTimeMs, src.level, dst.sampleRate,
              dst.mode, dst.bitrateKbps, dst.durationMs, dst.endTimeMs, dst.level);
        const FrameHeader h = HeaderAt(file, src.bitOffset);
        if (h.frameBits == 0 || dst.bitOffset + h.frameBits > uint64_t{out.size()} * 8u) continue;
        // An encoder's info frame that begins the output is rewritten to
        // describe the output (its counts, length and seek table), with or
        // without tags; its own tests check what it then holds.
        if (i == 0 && src.bitOffset % 8u == 0 &&
            FindInfoFrame(&file[src.bitOffset / 8u], h.frameBits / 8u, h).has_value())
            continue;
        for (unsigned b = 0; b < h.frameBits; ++b) {
            if (h.protectionBit == 0 && b >= 32 && b < 48) continue;
            if (BitsAt(file, src.bitOffset + b, 1) != BitsAt(out, dst.bitOffset + b, 1)) {
                CHECK(bitsCheck, false, "frame %u: bit %u differs (source bit %llu, output bit %llu)", i, b,
                      (u64)(src.bitOffset + b), (u64)(dst.bitOffset + b));
                break;
            }
        }
    }
}

struct ExportResult {
    std::vector<uint8_t> bytes;
    std::vector<FrameIndexEntry> entries;
    const char* structure = "export-index";  // the check name for frames off the byte boundary or overlapping
};

ExportResult ExportRound(const std::vector<uint8_t>& file, const char* path, const FrameIndex& loaded, bool scanned,
                         Stats& stats) {
    ExportResult result;
    const uint64_t start = loaded.BitOffsetAt(0);
    const uint64_t end = loaded.BitOffsetAt(loaded.Count() - 1);
    FrameIndex* written = FrameIndex::Create();
    if (!written) std::abort();
    StreamExporter exporter(SilentUi());
    // The checks below are those of a plain copy of the loaded frames; the
    // repair of frames after a joint, which rewrites some of them, has its
    // own tests.
    exporter.SetRepairJoints(false);
    RawOutput().Empty();
    const bool ok = exporter.ExportFrames(RawOutput().fd, StretchOf(path, start, end), written).ok();
    CHECK("export", ok, "ExportFrames of bits %llu..%llu failed", (u64)start, (u64)end);
    const uint32_t n = exporter.FramesWritten();
    stats.exported = n;
    CHECK("export", written->Count() == n, "%u frames written, the new index has %u entries", n, written->Count());
    CHECK("export", written->RefCount() == n, "the new index of %u entries holds %u references", n,
          written->RefCount());
    result.bytes = RawOutput().Contents();
    // Frames off the byte boundary in the source have their own check name,
    // so that while that fault is open the other checks still run.
    // So do scanned frames that start inside the previous one, whose bytes
    // the exporter's rewrite of that one (CRC, gains) may change.
    bool offBoundary = OffBoundaryFrames(*written, result.bytes);
    bool overlapping = false;
    if (scanned) {
        uint64_t previousEnd = 0;
        for (uint32_t i = 0; i < loaded.Count(); ++i) {
            const uint64_t at = loaded.BitOffsetAt(i);
            offBoundary = offBoundary || at % 8u != 0;
            overlapping = overlapping || (i > 0 && at < previousEnd);
            previousEnd = at + HeaderAt(file, at).frameBits;
        }
    }
    stats.offBoundary = offBoundary;
    const char* structure = offBoundary ? "export-unaligned" : overlapping ? "export-overlap" : "export-index";
    result.structure = structure;
    CheckConsecutive(structure, "raw export", *written, result.bytes, 0, result.bytes.size());

    if (scanned) {
        // The exporter reads the loader's frames again from the first one:
        // it must find the same frames, or a document's frames go missing
        // from (or appear in) what is saved.
        // Named by direction: frames missing from a save, or frames a save
        // adds that the document does not have.
        const char* countCheck = n < loaded.Count() ? "export-missing" : "export-extra";
        if (n != loaded.Count() && !Tolerated(countCheck)) {
            for (uint32_t i = 0; i < std::max(n, loaded.Count()); ++i) {
                std::fprintf(stderr, "  frame %3u:", i);
                if (i < loaded.Count()) {
                    const uint64_t at = loaded.BitOffsetAt(i);
                    std::fprintf(stderr, "  loader at byte %6llu bit %u, header %08x", (u64)(at / 8), unsigned(at % 8),
                                 BitsAt(file, at, 16) << 16 | BitsAt(file, at + 16, 16));
                }
                if (i < n) {
                    const uint64_t at = written->BitOffsetAt(i);
                    std::fprintf(stderr, "  exporter's output at byte %6llu, header %08x", (u64)(at / 8),
                                 BitsAt(result.bytes, at, 16) << 16 | BitsAt(result.bytes, at + 16, 16));
                }
                std::fputc('\n', stderr);
            }
        }
        CHECK(countCheck, n == loaded.Count(), "the exporter wrote %u frames, the loader indexed %u", n,
              loaded.Count());
        if (n == loaded.Count())
            CheckSameFrames(offBoundary || overlapping ? structure : "export-size",
                            offBoundary || overlapping ? structure : "export-frames", file, loaded, *written,
                            result.bytes);
    }
    for (uint32_t i = 0; i < written->Count(); ++i) {
        FrameIndexEntry e{};
        written->EntryAt(i, e);
        result.entries.push_back(e);
    }
    written->Release(written->RefCount());
    return result;
}

// --- Round 4: one pass over a raw file ------------------------------------------

// ExportFrames from bit 0 to the end of a raw file: the exporter takes the
// frames by the loader's rule for a raw file, so it writes the loader's
// frames without their index.
void OnePassRound(const std::vector<uint8_t>& file, const char* path, const FrameIndex& loaded, const char* structure) {
    FrameIndex* written = FrameIndex::Create();
    if (!written) std::abort();
    StreamExporter exporter(SilentUi());
    exporter.SetRepairJoints(false);  // a plain copy, as above
    RawOutput().Empty();
    const bool ok = exporter.ExportFrames(RawOutput().fd, WholeFile(path), written).ok();
    CHECK("one-pass", ok, "ExportFrames from bit 0 failed");
    const uint32_t n = exporter.FramesWritten();
    CHECK(n < loaded.Count() ? "one-pass-missing" : "one-pass-extra", n == loaded.Count(),
          "one pass from bit 0 wrote %u frames, the loader indexed %u", n, loaded.Count());
    const std::vector<uint8_t> bytes = RawOutput().Contents();
    if (n == 0) {
        CHECK("one-pass-extra", bytes.empty(), "one pass wrote %zu bytes and no frame", bytes.size());
    } else if (n == loaded.Count()) {
        const bool plain = std::strcmp(structure, "export-index") == 0;
        CheckSameFrames(plain ? "one-pass-size" : structure, plain ? "one-pass-frames" : structure, file, loaded,
                        *written, bytes);
    }
    written->Release(written->RefCount());
}

// ExportRiff of the same range, then the loader reopens the RIFF file from
// its index chunk.
void RiffRound(const char* path, const FrameIndex& loaded, const ExportResult& raw, const std::vector<uint8_t>& markers,
               RecordingLoader& loader, Stats& stats) {
    const uint64_t start = loaded.BitOffsetAt(0);
    const uint64_t end = loaded.BitOffsetAt(loaded.Count() - 1);
    FrameIndex* written = FrameIndex::Create();
    if (!written) std::abort();
    const std::string target = RiffOutput().path;
    {
        StreamExporter exporter(SilentUi());
        exporter.SetRepairJoints(false);  // a plain copy, as above
        const bool ok = exporter.ExportRiff(path, target.c_str(), StretchOf(path, start, end), written, markers.data(),
                                            static_cast<uint32_t>(markers.size()))
                            .ok();
        CHECK("riff-export", ok, "ExportRiff of bits %llu..%llu failed", (u64)start, (u64)end);
        CHECK("riff-export", exporter.FramesWritten() == raw.entries.size() && written->Count() == raw.entries.size(),
              "ExportRiff wrote %u frames (index %u), ExportFrames %zu", exporter.FramesWritten(), written->Count(),
              raw.entries.size());
    }
    const std::vector<uint8_t> riff = RiffOutput().Contents();
    RiffChunkFile reader;
    const bool isRiff = reader.OpenRead(target.c_str(), "WAVE");
    CHECK("riff-export", isRiff, "the RIFF export is not a RIFF WAVE file");
    reader.CountIndexRecords(true);
    const uint64_t dataOffset = reader.DataOffset();
    reader.Close();
    // Without frames there is no 'data' chunk.
    CHECK("riff-export", raw.bytes.empty() || (dataOffset > 0 && dataOffset + raw.bytes.size() <= riff.size() &&
                             SameBytes(riff.data() + dataOffset, raw.bytes.data(), raw.bytes.size())),
          "the 'data' chunk at %llu does not hold the %zu bytes of the raw export", (u64)dataOffset, raw.bytes.size());
    const uint32_t n = written->Count();
    for (uint32_t i = 0; i < n; ++i) {
        FrameIndexEntry e{};
        written->EntryAt(i, e);
        CHECK("riff-export",
              SameEntry(e, raw.entries[i], false) && e.bitOffset == raw.entries[i].bitOffset + dataOffset * 8u,
              "entry %u at bit %llu; the raw export's is at %llu, the 'data' chunk at byte %llu", i, (u64)e.bitOffset,
              (u64)raw.entries[i].bitOffset, (u64)dataOffset);
    }

    if (n > 0) {
        // The loader opens another file: it gives back its reference to the
        // first index, which the caller still holds.
        stats.riffRoundTrip = true;
        loader.Reset();
        const auto buffer = Block(kLargeMarkerCapacity);
        uint32_t length = kLargeMarkerCapacity;
        const bool opened = loader.Open(target.c_str(), buffer.get(), length);
        CHECK("riff-reload", opened && loader.IndexChunkMode(),
              "the loader does not open the RIFF export from its index chunk (Open %d, index-chunk mode %d)", opened,
              loader.IndexChunkMode());
        CHECK("riff-reload", length == markers.size() && SameBytes(buffer.get(), markers.data(), length),
              "the RIFF export gives back %u marker bytes, %zu were written", length, markers.size());
        loader.Scan();
        FrameIndex* reloaded = loader.Index();
        CHECK("riff-reload", reloaded && reloaded->Count() == n && loader.finished == 1,
              "reopened: %u frames, %u were written", reloaded ? reloaded->Count() : 0, n);
        for (uint32_t i = 0; i < n; ++i) {
            FrameIndexEntry a{}, b{};
            written->EntryAt(i, a);
            reloaded->EntryAt(i, b);
            CHECK("riff-reload", SameEntry(a, b, true), "reopened entry %u at bit %llu, written at %llu", i,
                  (u64)b.bitOffset, (u64)a.bitOffset);
        }
        // The entries' references go back as a document's would; the
        // loader's own goes when it is destroyed.
        if (reloaded) reloaded->Release(reloaded->Count());
    }
    written->Release(written->RefCount());
}

}  // namespace

// --- Round 5: a save from a source changed under it -------------------------------

void ChangedSourceRound(const std::vector<uint8_t>& file, const FrameIndex& loaded, const ExportResult& raw,
                        bool scanned, unsigned change, uint8_t where) {
    const MemFile& in = Input();
    std::vector<uint8_t> now = file;
    if (change == 1) {
        now.resize(file.size() * where / 256u);
        if (ftruncate(in.fd, static_cast<off_t>(now.size())) != 0) std::abort();
    } else if (change >= 2) {
        struct stat before {};
        if (fstat(in.fd, &before) != 0) std::abort();
        // A byte in the indexed range, and for change 3 the sampling rate
        // field of a frame's header (its third byte).
        const uint32_t n = loaded.Count();
        const uint32_t entry = where % n;
        const uint64_t at = loaded.BitOffsetAt(entry) / 8u + (change == 3 ? 2u : where % 64u);
        if (at < now.size()) {
            now[at] ^= static_cast<uint8_t>(change == 3 ? 0x0C : 0xFF);
            if (pwrite(in.fd, &now[at], 1, static_cast<off_t>(at)) != 1) std::abort();
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (futimens(in.fd, times) != 0) std::abort();
    }

    FrameIndex* written = FrameIndex::Create(EntryReferences::None);
    if (!written) std::abort();
    StreamExporter exporter(SilentUi());
    RawOutput().Empty();
    const uint32_t n = loaded.Count();
    const uint64_t start = loaded.BitOffsetAt(0);
    const uint64_t end = loaded.BitOffsetAt(n - 1);
    const Status exported =
        exporter.ExportFrames(RawOutput().fd, StretchOf(in.path, start, end, IndexedFrameCheck(&loaded, 0, n - 1)), written);
    const bool ok = exported.ok();
    const std::vector<uint8_t> out = RawOutput().Contents();
    if (change == 0 && scanned && raw.entries.size() == n && std::strcmp(raw.structure, "export-index") == 0) {
        CHECK("changed-source", ok, "a checked save of the unchanged file failed (%s)",
              ok ? "" : exported.failure().reason.c_str());
        CHECK("changed-source", out == raw.bytes, "a checked save of the unchanged file wrote other bytes");
    }
    if (ok) {
        CHECK("changed-source", exporter.FramesWritten() == n && written->Count() == n,
              "a save reported success with %u frames written (index %u) of the %u indexed", exporter.FramesWritten(),
              written->Count(), n);
        uint64_t outBits = 0;
        for (uint32_t i = 0; i < std::min(n, written->Count()); ++i) {
            const FrameHeader h = HeaderAt(now, loaded.BitOffsetAt(i));
            CHECK("changed-source", h.frameBits > 0 && h.layer == kLayerIII && SamplingRateHz(h) == loaded.SampleRateAt(i),
                  "a save succeeded, but entry %u at bit %llu is no Layer III frame of %u Hz now", i,
                  (u64)loaded.BitOffsetAt(i), loaded.SampleRateAt(i));
            CHECK("changed-source", written->BitOffsetAt(i) == outBits,
                  "written frame %u at bit %llu of the output, expected %llu", i, (u64)written->BitOffsetAt(i),
                  (u64)outBits);
            outBits += h.frameBits;
        }
        CHECK("changed-source", outBits == uint64_t{out.size()} * 8u, "the output holds %zu bytes, its frames %llu bits",
              out.size(), (u64)outBits);
    } else {
        CHECK("changed-source", !exported.failure().reason.empty(), "a failed save names no reason");
    }
    written->Release(written->RefCount());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kKnobBytes) return 0;
    const uint8_t flags = data[0];
    const size_t formatCapacity = data[1] % 64u;
    const uint32_t smallMarkerCapacity = data[2];
    const auto ringSize = data[3] == 0 ? kIndexRingSize
                                       : static_cast<uint16_t>(kMinRingSize + (data[3] * 257u) %
                                                                                  (kMaxRingSize - kMinRingSize + 1u));
    const std::vector<uint8_t> file(data + kKnobBytes, data + std::min(size, kKnobBytes + kMaxFileBytes));
    Input().Load(file);
    const char* path = Input().path.c_str();
    Stats stats;

    ReaderRound(file, path, flags, formatCapacity, smallMarkerCapacity, stats);

    const bool withMarkers = !(flags & kFlagNoMarkers);
    const uint32_t markerCapacity = (flags & kFlagSmallMarkers) ? smallMarkerCapacity : kLargeMarkerCapacity;
    const LoaderExpectation x = Expect(file, withMarkers, markerCapacity);
    auto owned = std::make_unique<RecordingLoader>();
    RecordingLoader& loader = *owned;
    const auto markerBuffer = Block(markerCapacity);
    uint32_t markerLength = markerCapacity;
    const bool opened = loader.Open(path, withMarkers ? markerBuffer.get() : nullptr, markerLength, ringSize);
    CHECK("loader-open", opened == x.accepted, "Open returned %d; from the file's format it should return %d", opened,
          x.accepted);
    if (!opened) return 0;
    stats.loaderOpened = true;
    stats.indexChunk = loader.IndexChunkMode();
    CHECK("loader-open", loader.IndexChunkMode() == x.indexChunk, "index-chunk mode %d, expected %d",
          loader.IndexChunkMode(), x.indexChunk);
    CHECK("loader-markers", markerLength <= markerCapacity, "%u marker bytes with a capacity of %u", markerLength,
          markerCapacity);
    CHECK("loader-markers", markerLength == x.markerBytes &&
                                SameBytes(markerBuffer.get(), file.data() + x.markerFrom, x.markerBytes),
          "%u marker bytes; the 'mark' chunk at %llu offers %u", markerLength, (u64)x.markerFrom, x.markerBytes);
    CHECK("loader-markers", Untouched(markerBuffer.get(), markerLength, markerCapacity),
          "Open wrote marker bytes past the %u it reported", markerLength);
    FrameIndex* index = loader.Index();
    CHECK("loader-refs", index != nullptr && index->Count() == 0 && index->RefCount() == 1,
          "after Open: index %p with %u entries and %u references (expected the loader's one)",
          static_cast<void*>(index), index ? index->Count() : 0, index ? index->RefCount() : 0);

    const bool scanned = !loader.IndexChunkMode();
    loader.Scan();
    CHECK("loader-calls", loader.finished == 1, "OnScanFinished called %u times", loader.finished);
    CHECK("loader-refs", loader.Index() == index, "Scan replaced the index");
    const uint32_t n = index->Count();
    stats.frames = n;
    CHECK("loader-calls", n == loader.calls.size(), "%zu OnFrameIndexed calls for %u entries", loader.calls.size(), n);
    CHECK("loader-refs", index->RefCount() == n + 1,
          "%u entries hold %u references (expected one each plus the loader's)",
          n, index->RefCount());
    if (scanned) {
        CheckScannedFrames(file, loader.calls, stats.overlaps);
    } else {
        CHECK("loader-records", n == x.records.size(), "%u frames from the index chunk, which yields %zu", n,
              x.records.size());
        for (uint32_t i = 0; i < std::min<size_t>(n, x.records.size()); ++i)
            CHECK("loader-records", SameEntry(loader.calls[i], x.records[i], true),
                  "frame %u at bit %llu, the index chunk's record says %llu", i + 1, (u64)loader.calls[i].bitOffset,
                  (u64)x.records[i].bitOffset);
    }

    index->AddRef();  // ours, while the loader may open another file
    if (n == 0 && x.raw) OnePassRound(file, path, *index, "export-index");
    if (n > 0) {
        const ExportResult raw = ExportRound(file, path, *index, scanned, stats);
        if (x.raw) OnePassRound(file, path, *index, raw.structure);
        if (flags & kFlagRiffExport) {
            const uint32_t markerBytes = withMarkers ? markerLength : 0;
            const std::vector<uint8_t> markers(markerBuffer.get(), markerBuffer.get() + markerBytes);
            RiffRound(path, *index, raw, markers, loader, stats);
            CHECK("loader-refs", index->RefCount() == n + (stats.riffRoundTrip ? 1u : 2u),
                  "after the RIFF round the first index holds %u references, expected %u", index->RefCount(),
                  n + (stats.riffRoundTrip ? 1u : 2u));
        }
        // Last: it changes the input.
        ChangedSourceRound(file, *index, raw, scanned, flags >> kChangeShift, data[2]);
    }
    static const bool verbose = std::getenv("MIRAVEL_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr,
                     "loader_fuzz: %zu bytes, flags %02x: reader %s, %u records, %u marker bytes; loader %s, %u "
                     "frames (%u overlapping the previous one); %u exported%s\n",
                     file.size(), flags, stats.riffOpened ? "opened" : "refused", stats.records, stats.markerBytes,
                     stats.indexChunk ? "from the index chunk" : "scanned", stats.frames, stats.overlaps,
                     stats.exported,
                     stats.riffRoundTrip ? ", RIFF round trip" : "");
    // The loader gives back its own reference when it goes; what is left
    // are the entries' and ours, and releasing them deletes the index.
    owned.reset();
    CHECK("loader-refs", index->RefCount() == n + 1, "with the loader gone the index holds %u references, expected %u",
          index->RefCount(), n + 1);
    index->Release(index->RefCount());
    return 0;
}
