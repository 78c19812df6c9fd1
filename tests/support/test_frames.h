// Hand-built MPEG audio frames for tests that need exact bits, one at a time
// or in runs.
//
// The builder writes headers and Layer III side information field by field
// with its own bit writer and computes the CRC bit by bit over what it wrote,
// so it does not share code with the parser or the rewrite it checks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace miravel::test {

class BitWriter {
public:
    void Put(uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) PutBit((value >> i) & 1u);
    }
    void PutBit(unsigned bit) {
        if (count_ % 8 == 0) bytes_.push_back(0);
        if (bit) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80u >> (count_ % 8)));
        ++count_;
    }
    unsigned BitAt(size_t i) const { return (bytes_[i / 8] >> (7 - i % 8)) & 1u; }
    size_t Count() const { return count_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t count_ = 0;
};

struct TestFrame {
    int version = 1;  // 1 MPEG-1, 0 MPEG-2, 2 MPEG-2.5
    int layer = 1;    // raw layer code: 1 Layer III, 2 Layer II
    int bitrateIndex = 9;
    int samplingIndex = 0;
    int padding = 0;
    int mode = 1;  // 0 stereo, 1 joint, 2 dual, 3 mono
    int modeExtension = 2;
    bool protect = false;
    bool corruptCrc = false;  // store a wrong CRC
    int gains[2][2] = {{100, 110}, {120, 130}};  // [granule][channel]
    bool windowSwitching[2][2] = {{false, true}, {true, false}};
    size_t bytes = 417;  // whole frame length
    uint8_t fill = 0x00;  // main data bytes
};

inline uint16_t ReferenceCrc(const BitWriter& w, size_t sideInfoStart, size_t sideInfoBits) {
    uint16_t crc = 0xFFFF;
    auto add = [&](unsigned bit) {
        const unsigned top = (crc >> 15) & 1u;
        crc = static_cast<uint16_t>(crc << 1);
        if (top != bit) crc ^= 0x8005;
    };
    for (size_t i = 16; i < 32; ++i) add(w.BitAt(i));
    for (size_t i = 0; i < sideInfoBits; ++i) add(w.BitAt(sideInfoStart + i));
    return crc;
}

// Builds the frame; `sideInfoBits` receives the number of side-information
// bits written (what the CRC of a protected frame covers).
inline std::vector<uint8_t> BuildFrame(const TestFrame& f, size_t* sideInfoBits = nullptr) {
    BitWriter w;
    const int id = f.version == 1 ? 1 : 0;
    const int syncBit12 = f.version == 2 ? 0 : 1;
    w.Put(0x7FF, 11);
    w.Put(static_cast<uint32_t>(syncBit12), 1);
    w.Put(static_cast<uint32_t>(id), 1);
    w.Put(static_cast<uint32_t>(f.layer), 2);
    w.Put(f.protect ? 0u : 1u, 1);
    w.Put(static_cast<uint32_t>(f.bitrateIndex), 4);
    w.Put(static_cast<uint32_t>(f.samplingIndex), 2);
    w.Put(static_cast<uint32_t>(f.padding), 1);
    w.Put(1, 1);  // private bit
    w.Put(static_cast<uint32_t>(f.mode), 2);
    w.Put(static_cast<uint32_t>(f.modeExtension), 2);
    w.Put(0, 1);  // copyright
    w.Put(1, 1);  // original
    w.Put(0, 2);  // emphasis
    if (f.protect) w.Put(0, 16);  // CRC, filled in below
    const size_t sideStart = w.Count();
    if (f.layer == 1) {
        const bool lsf = id == 0;
        const int channels = f.mode == 3 ? 1 : 2;
        const int granules = lsf ? 1 : 2;
        w.Put(lsf ? 0x5A : 0x15A, lsf ? 8 : 9);                                  // mainDataBegin
        w.Put(0x5, lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));  // privateBits
        if (!lsf)
            for (int ch = 0; ch < channels; ++ch) w.Put(ch ? 0x6 : 0x9, 4);  // scfsi
        for (int gr = 0; gr < granules; ++gr) {
            for (int ch = 0; ch < channels; ++ch) {
                const uint32_t k = static_cast<uint32_t>(gr * 2 + ch + 1);
                w.Put(0xA5C ^ k, 12);                    // part2_3Length
                w.Put(0x1B3 ^ k, 9);                     // bigValues
                w.Put(static_cast<uint32_t>(f.gains[gr][ch]), 8);  // globalGain
                w.Put(lsf ? 0x1C7 ^ k : 0xB ^ k, lsf ? 9 : 4);  // scalefacCompress
                if (f.windowSwitching[gr][ch]) {
                    w.Put(1, 1);
                    w.Put(2, 2);            // blockType
                    w.Put(1, 1);            // mixedBlockFlag
                    w.Put(0x15 ^ k, 5);     // tableSelect[0]
                    w.Put(0x0A ^ k, 5);     // tableSelect[1]
                    w.Put(0x5 ^ k, 3);      // subblockGain x3
                    w.Put(0x2, 3);
                    w.Put(0x7, 3);
                } else {
                    w.Put(0, 1);
                    w.Put(0x11 ^ k, 5);     // tableSelect x3
                    w.Put(0x0E, 5);
                    w.Put(0x1F ^ k, 5);
                    w.Put(0xA ^ k, 4);      // region0Count
                    w.Put(0x5, 3);          // region1Count
                }
                if (!lsf) w.Put(1, 1);  // preflag
                w.Put(1, 1);            // scalefacScale
                w.Put(k & 1u, 1);       // count1TableSelect
            }
        }
    }
    const size_t sideBits = w.Count() - sideStart;
    if (sideInfoBits) *sideInfoBits = sideBits;
    while (w.Count() < f.bytes * 8) w.Put(f.fill, 8);
    std::vector<uint8_t> out = std::move(w.Bytes());
    out.resize(f.bytes);
    if (f.protect) {
        BitWriter copy;
        for (uint8_t b : out) copy.Put(b, 8);
        uint16_t crc = ReferenceCrc(copy, sideStart, sideBits);
        if (f.corruptCrc) crc ^= 0x1234;
        out[4] = static_cast<uint8_t>(crc >> 8);
        out[5] = static_cast<uint8_t>(crc & 0xFF);
    }
    return out;
}

inline void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    const size_t at = out.size();
    out.resize(at + more.size());
    if (!more.empty()) std::memcpy(out.data() + at, more.data(), more.size());
}

// How frame i of a run is built.
using FrameAt = std::function<TestFrame(int i)>;

// Frame i of a run whose neighbouring frames differ in one channel's gain
// and in their main data bytes.
inline TestFrame DistinctFrame(int i) {
    TestFrame f;
    f.gains[1][1] = 60 + i % 150;
    f.fill = static_cast<uint8_t>(i * 7 % 0xD0);
    return f;
}

// Frames `first` .. `first + count - 1` back to back, frame i built from
// `frameAt(i)`.  `starts`, when given, receives the bit at which each frame
// begins, counted from `base` bytes before the run.
inline std::vector<uint8_t> BuildFrameRun(int first, int count, const FrameAt& frameAt,
                                          std::vector<uint64_t>* starts = nullptr, uint64_t base = 0) {
    std::vector<uint8_t> out;
    for (int i = first; i < first + count; ++i) {
        if (starts) starts->push_back((base + out.size()) * 8);
        Append(out, BuildFrame(frameAt(i)));
    }
    return out;
}

// A file in the temporary directory holding `data`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& data = {}) {
        char name[] = "/tmp/miravel-test-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        path_ = name;
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace miravel::test
