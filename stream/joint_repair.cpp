#include "stream/joint_repair.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bitstream/main_data.h"
#include "stream/info_frame.h"

namespace miravel {

using namespace bitstream;

namespace {

// How far in front of a frame its predecessors are looked for: room for
// the most bytes a frame can reach back, spread over the smallest frames
// (more than twenty), and the frame that a chain is begun from.
constexpr unsigned kLookBackBytes = 8192;

int64_t ReadAt(FileHandle file, uint8_t* out, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(file, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// A frame of the same stream as `h`: Layer III, same version and sampling
// rate.
bool SameKind(const FrameHeader& a, const FrameHeader& h) {
    return a.id == h.id && a.syncBit12 == h.syncBit12 && a.samplingIndex == h.samplingIndex;
}

}  // namespace

bool ReadMainDataBefore(FileHandle source, uint64_t frameByte, const FrameHeader& h, unsigned count, uint8_t* out) {
    if (count == 0) return true;
    const uint64_t windowStart = frameByte > kLookBackBytes ? frameByte - kLookBackBytes : 0;
    const auto windowBytes = static_cast<size_t>(frameByte - windowStart);
    std::vector<uint8_t> window(windowBytes + 8, 0);
    if (ReadAt(source, window.data(), windowBytes, windowStart) != static_cast<int64_t>(windowBytes)) return false;

    // The earliest place from which frames of this kind follow one another
    // up to the frame exactly: those are its predecessors.
    std::vector<size_t> chain;
    for (size_t start = 0; start + 4 <= windowBytes && chain.empty(); ++start) {
        size_t at = start;
        std::vector<size_t> frames;
        FrameHeader p;
        while (at + 4 <= windowBytes && ReadLayer3Header(&window[at], p) && SameKind(p, h)) {
            frames.push_back(at);
            at += p.frameBits / 8u;
        }
        if (at == windowBytes && !frames.empty()) chain = std::move(frames);
    }

    // The areas, newest first, fill `out` from its end.
    unsigned missing = count;
    for (size_t i = chain.size(); i-- > 0 && missing > 0;) {
        FrameHeader p;
        ReadLayer3Header(&window[chain[i]], p);
        const unsigned frameBytes = p.frameBits / 8u;
        const unsigned area = MainDataAreaBytes(p, frameBytes);
        const unsigned take = area < missing ? area : missing;
        std::memcpy(out + (missing - take), &window[chain[i] + frameBytes - take], take);
        missing -= take;
    }
    return missing == 0;
}

JointOutcome RepairJointFrame(uint8_t* frame, unsigned& bytes, FrameHeader& h, FileHandle source,
                              uint64_t frameByte) {
    const unsigned reach = ReadMainDataBegin(frame, h);
    if (reach == 0) return JointOutcome::NothingNeeded;
    const unsigned offset = MainDataOffset(h);
    const unsigned area = MainDataAreaBytes(h, bytes);
    const unsigned dataBytes = MainDataBytes(frame, h);
    if (dataBytes > reach + area) return JointOutcome::BadFrame;  // would run into the next frame's area

    // The lowest bit rate whose area holds the carried bytes as well.
    FrameHeader grown = h;
    bool roomFound = false;
    uint8_t out[kMaxLayer3FrameBytes + 8];
    std::memcpy(out, frame, offset);
    for (uint16_t index = static_cast<uint16_t>(h.bitrateIndex + 1); index < 15 && !roomFound; ++index) {
        grown = h;
        if (!SetBitrateIndex(out, grown, index)) continue;
        roomFound = MainDataAreaBytes(grown, grown.frameBits / 8u) >= area + reach;
    }
    if (!roomFound) return JointOutcome::NoRoom;

    // The main-data stream from where the frame's main data begins: the
    // carried bytes, then its own area; the filler goes in where its main
    // data ends.
    std::vector<uint8_t> stream(reach + area);
    if (!ReadMainDataBefore(source, frameByte, h, reach, stream.data())) return JointOutcome::SourceLacks;
    std::memcpy(stream.data() + reach, frame + offset, area);

    const unsigned grownBytes = grown.frameBits / 8u;
    const unsigned filler = MainDataAreaBytes(grown, grownBytes) - area - reach;
    uint8_t* place = out + offset;
    std::memcpy(place, stream.data(), dataBytes);
    // The filler repeats the bytes that follow the frame's main data in the
    // source: a decoder that reads a little past the end of a frame's main
    // data (as some do in the last Huffman region) sees what it saw there.
    const size_t after = stream.size() - dataBytes;
    for (unsigned i = 0; i < filler; ++i) place[dataBytes + i] = i < after ? stream[dataBytes + i] : 0;
    std::memcpy(place + dataBytes + filler, stream.data() + dataBytes, stream.size() - dataBytes);
    WriteMainDataBegin(out, grown, 0);

    std::memcpy(frame, out, grownBytes);
    bytes = grownBytes;
    h = grown;
    return JointOutcome::Repaired;
}

JointOutcome RepairInPrevious(uint8_t* prev, unsigned prevBytes, const FrameHeader& ph, const uint8_t* frame,
                              const FrameHeader& h, FileHandle source, uint64_t frameByte) {
    const unsigned reach = ReadMainDataBegin(frame, h);
    if (reach == 0) return JointOutcome::NothingNeeded;
    if (MainDataBytes(frame, h) > reach + MainDataAreaBytes(h, h.frameBits / 8u)) return JointOutcome::BadFrame;
    if (ph.layer != kLayerIII || !SameKind(ph, h) || prevBytes != ph.frameBits / 8u ||
        FindInfoFrame(prev, prevBytes, ph))
        return JointOutcome::NoRoom;
    // Where prev's own main data ends, from the start of its area: it
    // begins `mainDataBegin` bytes before the area.
    const unsigned area = MainDataAreaBytes(ph, prevBytes);
    const unsigned prevBegin = ReadMainDataBegin(prev, ph);
    const unsigned prevData = MainDataBytes(prev, ph);
    const unsigned usedInArea = prevData > prevBegin ? prevData - prevBegin : 0;
    if (usedInArea > area || area - usedInArea < reach) return JointOutcome::NoRoom;
    uint8_t carried[kMaxLayer3FrameBytes];
    if (reach > sizeof carried || !ReadMainDataBefore(source, frameByte, h, reach, carried))
        return JointOutcome::SourceLacks;
    std::memcpy(prev + prevBytes - reach, carried, reach);
    return JointOutcome::Repaired;
}

void JointRepair::Repair(uint8_t* frame, unsigned& bytes, FrameHeader& h, FileHandle source, uint64_t frameBits,
                         const FrameInFront* inFront) {
    ++counts_.joints;
    JointOutcome outcome = JointOutcome::NothingNeeded;
    if (frameBits % 8 != 0) {
        outcome = ReadMainDataBegin(frame, h) == 0 ? JointOutcome::NothingNeeded : JointOutcome::SourceLacks;
    } else {
        outcome = RepairJointFrame(frame, bytes, h, source, frameBits / 8);
        // A frame that cannot grow may find room in the frame in front of it.
        if (outcome == JointOutcome::NoRoom && inFront && inFront->bytes) {
            const JointOutcome byPrevious = RepairInPrevious(inFront->bytes, inFront->length, inFront->header, frame,
                                                             h, source, frameBits / 8);
            if (byPrevious == JointOutcome::Repaired || byPrevious == JointOutcome::SourceLacks) outcome = byPrevious;
        }
    }
    if (outcome != JointOutcome::NothingNeeded) ++counts_.reachingBack;
    switch (outcome) {
        case JointOutcome::NothingNeeded: break;
        case JointOutcome::Repaired: ++counts_.repaired; break;
        case JointOutcome::NoRoom: ++counts_.noRoom; break;
        case JointOutcome::SourceLacks: ++counts_.sourceLacks; break;
        case JointOutcome::BadFrame: ++counts_.badFrame; break;
    }
}

}  // namespace miravel
