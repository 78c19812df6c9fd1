#include "crosscheck_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "bitstream/file_io.h"
#include "tests/support/run_program.h"

namespace miravel::crosscheck {

using namespace miravel::bitstream;
using test::RunProgram;
using test::RunResult;

bool WalkFile(const std::string& path, uint16_t ringSize, const std::function<void(BitstreamParser&)>& onFrame,
              bool gainsOnly) {
    const FileHandle file = OpenForRead(path.c_str());
    if (file == kNoFile) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    BitstreamParser* p = Create(ringSize);
    if (!p) {
        CloseFile(file);
        ADD_FAILURE() << "parser allocation failed";
        return false;
    }
    p->gainsOnly = gainsOnly;
    // Every call either moves the search forward or, after a loss of sync,
    // back to one bit after the last frame handed out; a walk that takes more
    // calls than this has stopped making progress.
    const int64_t size = FileSize(file);
    const uint64_t callLimit = 64u * static_cast<uint64_t>(size > 0 ? size : 0) * 8u + 100000u;
    uint64_t calls = 0;
    bool ok = true;
    Fill(p, file);
    for (;;) {
        if (++calls > callLimit) {
            ADD_FAILURE() << path << ": the walk does not end (bit position " << p->bitPosition << ")";
            ok = false;
            break;
        }
        const int rc = NextFrame(p);
        if (rc == NeedData) {
            if (!Fill(p, file)) break;
            continue;
        }
        if (rc == FrameReady) onFrame(*p);
    }
    Destroy(p);
    CloseFile(file);
    return ok;
}

std::vector<WalkedFrame> CollectFrames(const std::string& path, uint16_t ringSize, bool gainsOnly) {
    std::vector<WalkedFrame> frames;
    WalkFile(path, ringSize, [&](BitstreamParser& p) {
        WalkedFrame f;
        f.bitOffset = p.lastFramePosition;
        f.frameBits = p.header.frameBits;
        f.header = p.header;
        if (p.header.layer == kLayerIII) f.sideInfo = p.sideInfo;
        f.confirmedFrames = p.confirmedFrames;
        // Twice the documented bound, so that a frame beyond it is reported
        // by the check below instead of overrunning this buffer.
        uint8_t buf[2 * kCopyBound + 16];
        const unsigned n = CopyFrameBytes(&p, buf);
        EXPECT_LE(n, kCopyBound) << path << ": frame at byte " << f.bitOffset / 8 << " is longer than kMaxFrameBytes";
        f.bytes.assign(buf, buf + std::min<size_t>(n, sizeof buf));
        frames.push_back(std::move(f));
    }, gainsOnly);
    return frames;
}

std::vector<WalkedFrame> StandingFrames(const std::vector<WalkedFrame>& frames) {
    std::vector<WalkedFrame> kept;
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool confirmedByNext = i + 1 < frames.size() && frames[i + 1].confirmedFrames > 0 &&
                                     frames[i + 1].bitOffset == frames[i].bitOffset + frames[i].frameBits;
        if (frames[i].confirmedFrames > 0 || confirmedByNext) kept.push_back(frames[i]);
    }
    return kept;
}

size_t Id3v2Size(const std::vector<uint8_t>& d) {
    if (d.size() < 10 || d[0] != 'I' || d[1] != 'D' || d[2] != '3') return 0;
    // The body size is four 7-bit bytes; a footer of 10 bytes follows when
    // flag bit 4 is set.
    const size_t body = (size_t{d[6]} << 21) | (size_t{d[7]} << 14) | (size_t{d[8]} << 7) | size_t{d[9]};
    return 10 + body + ((d[5] & 0x10) ? 10 : 0);
}

RiffData FindRiffData(const std::vector<uint8_t>& d) {
    RiffData r;
    auto le32 = [&](size_t i) {
        return static_cast<size_t>(d[i]) | static_cast<size_t>(d[i + 1]) << 8 | static_cast<size_t>(d[i + 2]) << 16 |
               static_cast<size_t>(d[i + 3]) << 24;
    };
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return r;
    size_t i = 12;
    while (i + 8 <= d.size()) {
        const size_t len = le32(i + 4);
        if (std::memcmp(d.data() + i, "fmt ", 4) == 0 && i + 10 <= d.size())
            r.formatTag = static_cast<uint16_t>(d[i + 8] | d[i + 9] << 8);
        if (std::memcmp(d.data() + i, "data", 4) == 0) {
            r.found = true;
            r.offset = i + 8;
            r.size = std::min(len, d.size() - r.offset);
            return r;
        }
        i += 8 + len + (len & 1);
    }
    return r;
}

size_t SideInfoBytes(const uint8_t* frame) {
    const bool mpeg1 = (frame[1] >> 3) & 1;
    const bool mono = (frame[3] >> 6) == 3;
    if (mpeg1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}

bool IsInfoFrame(const std::vector<uint8_t>& frame) {
    if (frame.size() < 4) return false;
    // The tag follows the side information.  lame puts it there as if the
    // frame had no CRC even in protected frames (where it then overlaps the
    // last two bytes of the side information), so both places count.
    const size_t plain = 4 + SideInfoBytes(frame.data());
    for (const size_t at : {plain, plain + 2}) {
        if (frame.size() < at + 4) continue;
        if (std::memcmp(frame.data() + at, "Xing", 4) == 0 || std::memcmp(frame.data() + at, "Info", 4) == 0)
            return true;
    }
    return false;
}

uint16_t ExpectedLayer3Crc(const uint8_t* frame) {
    uint16_t crc = 0xFFFF;
    auto add = [&crc](uint8_t byte) {
        crc = static_cast<uint16_t>(crc ^ (byte << 8));
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    };
    add(frame[2]);
    add(frame[3]);
    const size_t n = SideInfoBytes(frame);
    for (size_t i = 0; i < n; ++i) add(frame[6 + i]);
    return crc;
}

namespace {

// Value of `key=` in one line of ffprobe's compact output.
bool CompactField(const std::string& line, const std::string& key, std::string& value) {
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find('|', at);
        const std::string field = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (field.compare(0, key.size() + 1, key + "=") == 0) {
            value = field.substr(key.size() + 1);
            return true;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

}  // namespace

std::vector<Packet> FfprobePackets(const std::string& path) {
    const RunResult r = RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "packet=pos,size", "-of", "compact=p=0", "file:" + path});
    EXPECT_EQ(r.exitStatus, 0) << "ffprobe failed on " << path << ": " << r.err;
    std::vector<Packet> packets;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::string pos, size;
        if (!CompactField(line, "pos", pos) || !CompactField(line, "size", size)) continue;
        packets.push_back({std::stoull(pos), std::stoull(size)});
    }
    return packets;
}

StreamInfo FfprobeStream(const std::string& path) {
    const RunResult r = RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,sample_rate,channels", "-of", "compact=p=0", "file:" + path});
    EXPECT_EQ(r.exitStatus, 0) << "ffprobe failed on " << path << ": " << r.err;
    StreamInfo s;
    std::string v;
    if (CompactField(r.out.substr(0, r.out.find('\n')), "codec_name", v)) s.codec = v;
    if (CompactField(r.out.substr(0, r.out.find('\n')), "sample_rate", v)) s.sampleRate = std::stoul(v);
    if (CompactField(r.out.substr(0, r.out.find('\n')), "channels", v)) s.channels = std::stoul(v);
    return s;
}

Decoded Mpg123Decode(const std::string& path, bool gapless) {
    // Not -q: that would silence the decoder's error messages too.
    std::vector<std::string> argv = {"mpg123", "-s"};
    if (!gapless) argv.push_back("--no-gapless");
    argv.push_back(path);  // always absolute here, so never taken for an option
    const RunResult r = RunProgram(argv);
    Decoded d;
    d.exitStatus = r.exitStatus;
    d.pcm.resize(r.out.size() / 2);
    std::memcpy(d.pcm.data(), r.out.data(), d.pcm.size() * 2);
    // mpg123 writes a banner, the file's directory and stream number, the
    // stream's format, tag fields (indented), at times a "> frame+left ..."
    // status line, and a closing "[m:ss] Decoding of ... finished." line;
    // anything else on stderr is a complaint about the stream.
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '\r') line.erase(0, 1);
        if (line.empty() || line[0] == '\t' || line.rfind("> ", 0) == 0) continue;
        if (line.rfind("High Performance MPEG", 0) == 0 || line.rfind("Directory: ", 0) == 0 ||
            line.rfind("Playing MPEG stream", 0) == 0 || line.rfind("MPEG ", 0) == 0)
            continue;
        if (line.size() > 2 && line[0] == '[' && std::isdigit(static_cast<unsigned char>(line[1])) &&
            line.find("] Decoding of ") != std::string::npos)
            continue;
        d.faults.push_back(line);
    }
    return d;
}

CrcCheck FfmpegCrcCheck(const std::string& path) {
    const RunResult r = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-err_detect", "crccheck+explode",
                                    "-i", "file:" + path, "-f", "null", "-"});
    return {r.exitStatus, r.err};
}

}  // namespace miravel::crosscheck
