/*
 * Gives the round-trip tests a way to run the miravel tool and read its text output, and to locate
 * MPEG Layer III frames and RIFF chunks directly from file bytes. FindStream picks the byte range
 * past an ID3v2 tag, or a RIFF file's 'data' chunk, and before an ID3v1 tag. TileFrames walks that
 * range frame by frame using the lengths from Layer3FrameBytes, and Concat copies the frames it
 * found. WalkChunks and FindChunk give chunk positions that FindStream and the tests rely on.
 */
#include "tests/roundtrip/roundtrip_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace miravel::roundtrip {

test::RunResult Miravel(const std::vector<std::string>& args, int timeoutSeconds) {
    std::vector<std::string> argv{MIRAVEL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgram(argv, timeoutSeconds);
}

bool IsOneLine(const std::string& text) {
    // The size check rejects a lone "\n", and the newline must be the last character, so "a\nb\n"
    // is rejected.
    return text.size() > 1 && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

std::vector<ListedFrame> ParseFramesJson(const std::string& json, bool& ok) {
    std::vector<ListedFrame> frames;
    // Parsing only starts when the text opens with "[\n" and closes with "]\n", and it stops at
    // the first object that fails.
    ok = json.rfind("[\n", 0) == 0 && json.size() >= 4 && json.compare(json.size() - 2, 2, "]\n") == 0;
    size_t at = 0;
    // strtoull in base 10 fails when no digit follows the key or when errno reports overflow.
    auto numberAfter = [&](const std::string& text, const char* key, uint64_t& value) {
        const size_t k = text.find(key);
        if (k == std::string::npos) return false;
        const char* start = text.c_str() + k + std::strlen(key);
        char* end = nullptr;
        errno = 0;
        value = std::strtoull(start, &end, 10);
        return end != start && errno == 0;
    };
    while (ok) {
        const size_t open = json.find('{', at);
        if (open == std::string::npos) break;
        const size_t close = json.find('}', open);
        if (close == std::string::npos) {
            ok = false;
            break;
        }
        const std::string object = json.substr(open, close - open + 1);
        uint64_t number = 0, offset = 0, level = 0;
        // Each frame number must equal the count read so far, so a gap or a repeat makes ok false.
        ok = numberAfter(object, "\"frame\": ", number) && number == frames.size() &&
             numberAfter(object, "\"bitOffset\": ", offset) && numberAfter(object, "\"level\": ", level);
        frames.push_back({offset, static_cast<unsigned>(level)});
        at = close + 1;
    }
    return frames;
}

std::string InfoField(const std::string& info, const std::string& key) {
    // The label starts with a newline and one is also put before the text, so a key matches only
    // at the start of a line, the first line included.
    const std::string label = "\n" + key + ":";
    const std::string text = "\n" + info;
    const size_t k = text.find(label);
    if (k == std::string::npos) return "";
    size_t begin = k + label.size();
    // On a last line with no newline, end is npos and the substring takes the rest of the text.
    const size_t end = text.find('\n', begin);
    while (begin < end && text[begin] == ' ') ++begin;
    return text.substr(begin, end - begin);
}

std::string CorpusFilePath(const std::string& name) { return std::string(MIRAVEL_CORPUS_DIR) + "/" + name; }

size_t Layer3FrameBytes(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const unsigned version = (p[1] >> 3) & 3u;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const unsigned layer = (p[1] >> 1) & 3u;    // 1 Layer III
    const unsigned bitrateIndex = p[2] >> 4;
    const unsigned rateIndex = (p[2] >> 2) & 3u;
    const unsigned padding = (p[2] >> 1) & 1u;
    // A header that is rejected returns 0, and that 0 stops TileFrames.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const unsigned kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const unsigned kMpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const unsigned kMpeg1Rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const unsigned kbps = mpeg1 ? kMpeg1Kbps[bitrateIndex] : kMpeg2Kbps[bitrateIndex];
    // MPEG-2 halves the table rate and MPEG-2.5 quarters it. For example, MPEG-1 at 128 kbps and
    // 44100 Hz gives 144000*128/44100 = 417 in integer division, plus the padding bit.
    const unsigned rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    // 1152 samples per frame for MPEG-1, 576 for the lower rates.
    return (mpeg1 ? 144000u : 72000u) * kbps / rate + padding;
}

std::vector<FrameSpan> TileFrames(const std::vector<uint8_t>& data, size_t first, size_t end, bool& ok) {
    std::vector<FrameSpan> frames;
    size_t at = first;
    while (at + 4 <= end) {
        const size_t n = Layer3FrameBytes(data.data() + at);
        // The walk stops at a header that is not valid or at a frame that would run past end.
        if (n == 0 || at + n > end) break;
        frames.push_back({at, n});
        at += n;
    }
    // The range counts as tiled only if the last frame ends exactly at end; leftover bytes or an
    // empty range fail.
    ok = at == end && !frames.empty();
    return frames;
}

StreamBounds FindStream(const std::vector<uint8_t>& data) {
    StreamBounds b;
    b.end = data.size();
    if (data.size() >= 10 && std::memcmp(data.data(), "ID3", 3) == 0) {
        // The tag size is synchsafe, with seven bits taken from each of four bytes.
        const size_t body = (size_t{data[6]} << 21) | (size_t{data[7]} << 14) | (size_t{data[8]} << 7) | data[9];
        // The footer flag adds the 10-byte footer.
        b.first = 10 + body + ((data[5] & 0x10) ? 10 : 0);
        b.leadingJunk = true;
    } else if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0) {
        // There is no break, so the last 'data' chunk wins, and its end is clipped to the file
        // size.
        for (const ChunkSpan& c : WalkChunks(data))
            if (c.id == "data") {
                b.first = c.headerOffset + 8;
                b.end = std::min<size_t>(b.first + c.size, data.size());
                b.leadingJunk = true;
            }
        // A RIFF file returns here, before the ID3v1 check.
        return b;
    }
    if (b.end >= b.first + 128 && std::memcmp(data.data() + b.end - 128, "TAG", 3) == 0) b.end -= 128;
    return b;
}

std::vector<uint8_t> Concat(const std::vector<uint8_t>& data, const std::vector<FrameSpan>& frames) {
    std::vector<uint8_t> out;
    for (const FrameSpan& f : frames) {
        const size_t at = out.size();
        out.resize(at + f.size);
        std::memcpy(out.data() + at, data.data() + f.offset, f.size);
    }
    return out;
}

std::vector<ChunkSpan> WalkChunks(const std::vector<uint8_t>& file) {
    std::vector<ChunkSpan> chunks;
    if (file.size() < 12) return chunks;
    uint64_t at = 12;
    while (at + 8 <= file.size()) {
        unsigned spaces = 0;
        // At most three spaces are skipped, and only while a whole chunk header still fits.
        while (spaces < 3 && at + 8 <= file.size() && file[at] == ' ') {
            ++at;
            ++spaces;
        }
        if (at + 8 > file.size()) break;
        ChunkSpan c;
        c.id.assign(reinterpret_cast<const char*>(file.data() + at), 4);
        c.headerOffset = at;
        c.size = LE32(file.data() + at + 4);
        c.spacesBefore = spaces;
        chunks.push_back(c);
        // Adding in 64 bits keeps a size near 4 GiB from wrapping. An odd size adds a pad byte, so
        // size 13 puts the next header 22 bytes on.
        at += 8 + uint64_t{c.size} + (c.size & 1u);
    }
    return chunks;
}

const ChunkSpan* FindChunk(const std::vector<ChunkSpan>& chunks, const std::string& id) {
    for (const ChunkSpan& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace miravel::roundtrip
