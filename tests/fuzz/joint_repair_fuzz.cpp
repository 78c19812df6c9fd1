// libFuzzer target for the repair of a joint's first frame
// (stream/joint_repair.h): RepairJointFrame, RepairInPrevious and
// ReadMainDataBefore.
//
// The input's bytes after the knobs are a source file, put in an in-memory
// file (memfd) that both functions read with positioned reads.  One Layer
// III frame that lies whole in the file is picked (any byte where a valid
// header starts, so frames inside junk or inside other frames count too),
// copied into a heap block of exactly the room the repair is promised, and
// repaired as the first frame after a joint.  What the header promises is
// checked against the frame as it was and against the file's bytes:
//
//   - Repaired: the frame still parses as a Layer III frame of the same
//     version, sampling rate and mode; only the bit-rate index of its
//     header changed, and grew; its length is the header's and fits the
//     room; its mainDataBegin is 0 and the rest of its side information is
//     as it was; its main data (the frame's main-data bits, read from the
//     start of its own area) is the bytes ReadMainDataBefore gives for the
//     reach followed by the frame's own area; its area ends with what
//     followed its main data in the source's main-data stream, so a later
//     frame reaching back finds the same bytes at the same distance.
//   - Any other outcome: the frame, its length and its header are unchanged
//     byte for byte.  NothingNeeded only for a frame that reaches back
//     for nothing; BadFrame only for main data longer than what it reaches
//     back for plus its area; NoRoom only where no higher bit-rate index
//     gives an area that holds the carried bytes too; SourceLacks only
//     where ReadMainDataBefore finds too few bytes.
//   - RepairInPrevious, with a second frame of the file (copied into a heap
//     block of exactly its length) as the frame in front of the joint:
//     the joint frame is never touched.  Repaired: only the last bytes of
//     the frame in front changed, as many as the joint frame reaches back
//     for, and they are the bytes ReadMainDataBefore gives; they lie past
//     its own main data; it is of the joint frame's version and sampling
//     rate and no encoder's info frame.  Any other outcome: the frame in
//     front is unchanged byte for byte, and the outcome is the one its
//     reason gives (NoRoom only where the frame in front is of another
//     kind, an info frame, or has fewer bytes after its main data).
//   - ReadMainDataBefore, asked for a count chosen by the knobs into a heap
//     block of exactly that size: where the file is a run of frames of the
//     frame's kind from byte 0 up to the frame (within the first 8 KiB, all
//     of which it looks at), it succeeds exactly when their areas hold
//     that many bytes and gives their last bytes.
//
// Input layout: kKnobBytes knob bytes, then the file.
//   [0]     which frame: 0 the last whole frame in the file, 1 the one
//           before, ... (modulo the number of frames)
//   [1..2]  the count for the separate ReadMainDataBefore call, 0..1023
//           (the low ten bits)
//   [1]     its top six bits: which frame stands in front of the joint, 0
//           the first whole frame in the file, 1 the next, ... (modulo)
//
// MIRAVEL_FUZZ_VERBOSE=1 prints each input's frame and outcome (0 nothing
// needed, 1 repaired, 2 no room, 3 source lacks, 4 bad frame).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitstream/frame_header.h"
#include "bitstream/main_data.h"
#include "stream/info_frame.h"
#include "stream/joint_repair.h"

#define MIRAVEL_FUZZ_TARGET "joint_repair_fuzz"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace miravel;
using namespace miravel::bitstream;

constexpr size_t kKnobBytes = 3;
constexpr size_t kMaxFileBytes = 12 * 1024;
// The look-back that the whole-run check relies on: frames at most this far
// in are checked against the run from byte 0.
constexpr uint64_t kWholeRunBytes = 8192;

int InputFile() {
    static const int fd = [] {
        const int f = memfd_create("joint_repair_fuzz_in", MFD_CLOEXEC);
        if (f < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return f;
    }();
    return fd;
}

void Load(const uint8_t* bytes, size_t n) {
    const int fd = InputFile();
    if (pwrite(fd, bytes, n, 0) != static_cast<ssize_t>(n) || ftruncate(fd, static_cast<off_t>(n)) != 0) {
        std::perror("joint_repair_fuzz: preparing a memfd");
        std::abort();
    }
}

bool SameKind(const FrameHeader& a, const FrameHeader& b) {
    return a.id == b.id && a.syncBit12 == b.syncBit12 && a.samplingIndex == b.samplingIndex;
}

// The main-data stream of the frames that run from byte 0 of `file` to
// `frameByte` exactly, all of the frame's kind; false when the file is not
// such a run.
bool WholeRunStream(const std::vector<uint8_t>& file, uint64_t frameByte, const FrameHeader& h,
                    std::vector<uint8_t>& stream) {
    stream.clear();
    uint64_t at = 0;
    while (at < frameByte) {
        FrameHeader p;
        if (at + 6 > file.size() || !ReadLayer3Header(&file[at], p) || !SameKind(p, h)) return false;
        const unsigned n = p.frameBits / 8u;
        if (at + n > frameByte) return false;
        const unsigned offset = MainDataOffset(p);
        const unsigned area = MainDataAreaBytes(p, n);
        stream.insert(stream.end(), file.begin() + static_cast<long>(at + offset),
                      file.begin() + static_cast<long>(at + offset + area));
        at += n;
    }
    return at == frameByte;
}

// Whether some bit-rate index above the header's gives an area of at least
// `needed` bytes (the frame's bytes are not touched).
bool HigherRateHolds(const uint8_t* frame, const FrameHeader& h, unsigned needed) {
    uint8_t head[4];
    std::memcpy(head, frame, 4);
    for (uint16_t index = static_cast<uint16_t>(h.bitrateIndex + 1); index < 16; ++index) {
        FrameHeader g = h;
        if (SetBitrateIndex(head, g, index) && MainDataAreaBytes(g, g.frameBits / 8u) >= needed) return true;
    }
    return false;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n && i < 24; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

void CheckReadBefore(const std::vector<uint8_t>& file, uint64_t frameByte, const FrameHeader& h, unsigned count) {
    // Exactly `count` bytes of room (one for a count of 0, never written).
    std::vector<uint8_t> out(count == 0 ? 1 : count, 0xA5);
    const bool ok = ReadMainDataBefore(InputFile(), frameByte, h, count, out.data());
    if (count == 0) {
        CHECK("read-before", ok && out[0] == 0xA5, "a count of 0 gave %d and wrote the block", ok);
        return;
    }
    std::vector<uint8_t> stream;
    if (frameByte > kWholeRunBytes || !WholeRunStream(file, frameByte, h, stream)) return;
    const bool enough = stream.size() >= count;
    CHECK("read-before", ok == enough, "%u bytes before the frame at byte %llu: gave %d, the run holds %zu", count,
          static_cast<unsigned long long>(frameByte), ok, stream.size());
    if (ok && enough)
        CHECK("read-before", std::memcmp(out.data(), stream.data() + stream.size() - count, count) == 0,
              "%u bytes before the frame at byte %llu are not the run's last: %s", count,
              static_cast<unsigned long long>(frameByte), Hex(out.data(), count).c_str());
}

void CheckRepair(const std::vector<uint8_t>& file, uint64_t frameByte) {
    FrameHeader h;
    ReadLayer3Header(&file[frameByte], h);
    const unsigned bytes = h.frameBits / 8u;

    // Exactly the room the repair is promised.
    std::vector<uint8_t> room(kMaxLayer3FrameBytes, 0x5A);
    std::memcpy(room.data(), &file[frameByte], bytes);
    const std::vector<uint8_t> before = room;
    const FrameHeader hBefore = h;
    unsigned length = bytes;
    FrameHeader after = h;
    const JointOutcome outcome = RepairJointFrame(room.data(), length, after, InputFile(), frameByte);
    static const bool verbose = std::getenv("MIRAVEL_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "joint_repair_fuzz: frame at byte %llu of %zu, %u bytes: outcome %d, %u -> %u bytes\n",
                     static_cast<unsigned long long>(frameByte), file.size(), bytes, static_cast<int>(outcome), bytes,
                     length);

    const uint8_t* orig = before.data();
    const unsigned reach = ReadMainDataBegin(orig, h);
    const unsigned offset = MainDataOffset(h);
    const unsigned area = MainDataAreaBytes(h, bytes);
    const unsigned dataBytes = MainDataBytes(orig, h);
    std::vector<uint8_t> carried(reach == 0 ? 1 : reach);
    const bool sourceHas = ReadMainDataBefore(InputFile(), frameByte, h, reach, carried.data());

    if (outcome != JointOutcome::Repaired) {
        CHECK("unchanged", room == before && length == bytes && std::memcmp(&after, &hBefore, sizeof after) == 0,
              "outcome %d changed the frame at byte %llu (length %u -> %u)", static_cast<int>(outcome),
              static_cast<unsigned long long>(frameByte), bytes, length);
    }
    switch (outcome) {
        case JointOutcome::NothingNeeded:
            CHECK("outcome", reach == 0, "NothingNeeded for a frame reaching back %u bytes", reach);
            return;
        case JointOutcome::BadFrame:
            CHECK("outcome", reach > 0 && dataBytes > reach + area,
                  "BadFrame for %u bytes of main data, reaching back %u with an area of %u", dataBytes, reach, area);
            return;
        case JointOutcome::NoRoom:
            CHECK("outcome", reach > 0 && !HigherRateHolds(orig, h, reach + area),
                  "NoRoom, but a higher bit rate holds %u + %u bytes (index %u)", reach, area, h.bitrateIndex);
            return;
        case JointOutcome::SourceLacks:
            CHECK("outcome", reach > 0 && !sourceHas, "SourceLacks, but the %u bytes are in front of the frame", reach);
            return;
        case JointOutcome::Repaired: break;
    }

    const uint8_t* now = room.data();
    CHECK("repaired", reach > 0 && sourceHas, "Repaired a frame reaching back %u bytes, the source having them: %d",
          reach, sourceHas);
    CHECK("repaired", dataBytes <= reach + area, "Repaired %u bytes of main data from %u reached plus a %u-byte area",
          dataBytes, reach, area);
    FrameHeader parsed;
    CHECK("repaired-header", ReadLayer3Header(now, parsed), "the repaired frame has no Layer III header: %s",
          Hex(now, 4).c_str());
    CHECK("repaired-header", std::memcmp(&parsed, &after, sizeof parsed) == 0,
          "the header given back is not the frame's (frameBits %u, parsed %u)", after.frameBits, parsed.frameBits);
    CHECK("repaired-header",
          parsed.id == h.id && parsed.syncBit12 == h.syncBit12 && parsed.samplingIndex == h.samplingIndex &&
              parsed.mode == h.mode && parsed.protectionBit == h.protectionBit,
          "the repaired frame is of another kind: %s was %s", Hex(now, 4).c_str(), Hex(orig, 4).c_str());
    CHECK("repaired-header",
          now[0] == orig[0] && now[1] == orig[1] && (now[2] & 0x0F) == (orig[2] & 0x0F) && now[3] == orig[3] &&
              parsed.bitrateIndex > h.bitrateIndex,
          "the header changed beyond a higher bit-rate index: %s was %s", Hex(now, 4).c_str(), Hex(orig, 4).c_str());
    const unsigned grownBytes = parsed.frameBits / 8u;
    CHECK("repaired-length", length == grownBytes && length <= kMaxLayer3FrameBytes && length > bytes,
          "length %u for a header of %u bytes (was %u, room %u)", length, grownBytes, bytes, kMaxLayer3FrameBytes);
    CHECK("repaired-begin", ReadMainDataBegin(now, parsed) == 0, "mainDataBegin %u after the repair",
          ReadMainDataBegin(now, parsed));

    // The side information with the old mainDataBegin put back is the old.
    const unsigned side = SideInfoBytes(h);
    std::vector<uint8_t> restored(now, now + offset);
    WriteMainDataBegin(restored.data(), parsed, reach);
    CHECK("repaired-side-info", std::memcmp(restored.data() + offset - side, orig + offset - side, side) == 0,
          "the side information changed beyond mainDataBegin");

    // The source's main-data stream from where the frame's main data began.
    std::vector<uint8_t> stream(carried.begin(), carried.begin() + reach);
    stream.insert(stream.end(), orig + offset, orig + offset + area);
    const unsigned grownArea = MainDataAreaBytes(parsed, grownBytes);
    CHECK("repaired-area", grownArea >= stream.size(), "an area of %u bytes for %zu bytes of stream", grownArea,
          stream.size());
    if (grownArea < stream.size()) return;
    const uint8_t* place = now + MainDataOffset(parsed);
    CHECK("repaired-main-data", MainDataBytes(now, parsed) == dataBytes && std::memcmp(place, stream.data(), dataBytes) == 0,
          "the %u bytes of main data are not the %u carried and the frame's own: %s", dataBytes, reach,
          Hex(place, dataBytes).c_str());
    const size_t tail = stream.size() - dataBytes;
    CHECK("repaired-tail", std::memcmp(place + grownArea - tail, stream.data() + dataBytes, tail) == 0,
          "the last %zu bytes of the area are not what followed the main data in the source", tail);
}

// RepairInPrevious with the whole frame at `prevByte` in front of the joint
// frame at `frameByte`.
void CheckRepairInPrevious(const std::vector<uint8_t>& file, uint64_t prevByte, uint64_t frameByte) {
    FrameHeader ph, h;
    ReadLayer3Header(&file[prevByte], ph);
    ReadLayer3Header(&file[frameByte], h);
    const unsigned prevBytes = ph.frameBits / 8u, bytes = h.frameBits / 8u;
    std::vector<uint8_t> prev(&file[prevByte], &file[prevByte] + prevBytes);  // exactly its length
    std::vector<uint8_t> frame(&file[frameByte], &file[frameByte] + bytes);
    const std::vector<uint8_t> prevBefore = prev, frameBefore = frame;
    const JointOutcome outcome = RepairInPrevious(prev.data(), prevBytes, ph, frame.data(), h, InputFile(), frameByte);
    static const bool verbose = std::getenv("MIRAVEL_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "joint_repair_fuzz: frame at byte %llu in front of the one at %llu: outcome %d\n",
                     static_cast<unsigned long long>(prevByte), static_cast<unsigned long long>(frameByte),
                     static_cast<int>(outcome));

    CHECK("previous-joint-frame", frame == frameBefore, "RepairInPrevious changed the joint frame");
    const unsigned reach = ReadMainDataBegin(frameBefore.data(), h);
    const unsigned area = MainDataAreaBytes(ph, prevBytes);
    const unsigned prevBegin = ReadMainDataBegin(prevBefore.data(), ph);
    const unsigned prevData = MainDataBytes(prevBefore.data(), ph);
    const unsigned used = prevData > prevBegin ? prevData - prevBegin : 0;  // of its own area
    const bool fits = ph.layer == kLayerIII && SameKind(ph, h) && !FindInfoFrame(prevBefore.data(), prevBytes, ph) &&
                      used <= area && area - used >= reach;
    std::vector<uint8_t> carried(reach == 0 ? 1 : reach);
    const bool sourceHas = ReadMainDataBefore(InputFile(), frameByte, h, reach, carried.data());

    if (outcome != JointOutcome::Repaired)
        CHECK("previous-unchanged", prev == prevBefore, "outcome %d changed the frame in front",
              static_cast<int>(outcome));
    switch (outcome) {
        case JointOutcome::NothingNeeded:
            CHECK("previous-outcome", reach == 0, "NothingNeeded for a frame reaching back %u bytes", reach);
            return;
        case JointOutcome::BadFrame:
            CHECK("previous-outcome", reach > 0 && MainDataBytes(frameBefore.data(), h) > reach + MainDataAreaBytes(h, bytes),
                  "BadFrame for a frame whose main data fits what it reaches back for and its area");
            return;
        case JointOutcome::NoRoom:
            CHECK("previous-outcome", reach > 0 && !fits,
                  "NoRoom, but the frame in front has %u of %u bytes of its area after its main data for %u", area - used,
                  area, reach);
            return;
        case JointOutcome::SourceLacks:
            CHECK("previous-outcome", reach > 0 && fits && !sourceHas,
                  "SourceLacks, but the %u bytes are in front of the frame (or the frame in front could not take them)",
                  reach);
            return;
        case JointOutcome::Repaired: break;
    }
    CHECK("previous-repaired", reach > 0 && fits && sourceHas,
          "Repaired: reaching back %u, the frame in front fitting %d, the source having the bytes %d", reach, fits,
          sourceHas);
    CHECK("previous-repaired", MainDataOffset(ph) + used <= prevBytes - reach,
          "the carried bytes would overwrite the frame in front's own main data");
    CHECK("previous-repaired",
          std::equal(prev.begin(), prev.end() - reach, prevBefore.begin()) &&
              std::equal(prev.end() - reach, prev.end(), carried.begin()),
          "the frame in front changed other than in its last %u bytes, or they are not the source's", reach);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kKnobBytes) return 0;
    const unsigned pick = data[0];
    const unsigned count = (static_cast<unsigned>(data[1]) << 8 | data[2]) % 1024u;
    const std::vector<uint8_t> file(data + kKnobBytes, data + std::min(size, kKnobBytes + kMaxFileBytes));
    Load(file.data(), file.size());

    // Every byte where a whole Layer III frame starts.  ReadLayer3Header
    // reads the CRC word after the four header bytes too; no frame is
    // shorter than six bytes, so none is missed.
    std::vector<uint64_t> frames;
    for (size_t at = 0; at + 6 <= file.size(); ++at) {
        FrameHeader h;
        if (ReadLayer3Header(&file[at], h) && at + h.frameBits / 8u <= file.size()) frames.push_back(at);
    }
    if (frames.empty()) return 0;
    const uint64_t frameByte = frames[frames.size() - 1 - pick % frames.size()];

    FrameHeader h;
    ReadLayer3Header(&file[frameByte], h);
    CheckReadBefore(file, frameByte, h, count);
    CheckRepair(file, frameByte);
    CheckRepairInPrevious(file, frames[(data[1] >> 2) % frames.size()], frameByte);
    return 0;
}
