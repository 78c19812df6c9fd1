// The files scripts/make-corpus.sh generates, with what each was encoded to
// contain (taken from the encoder arguments in the script, not from reading
// the files).  Keep this table and the script in step; the CorpusTable test
// fails when they drift apart.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bitstream/frame_header.h"

namespace miravel::crosscheck {

// What lies before the first frame.
enum class Lead { None, Id3v2, Riff };

struct CorpusFile {
    const char* name;
    uint16_t layer;        // bitstream::kLayerIII or kLayerII
    uint16_t version;      // bitstream::kVersionMpeg1, kVersionMpeg2, kVersionMpeg25
    unsigned sampleRate;   // Hz
    uint16_t mode;         // header mode: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    unsigned kbps;         // constant bit rate, 0 for VBR
    bool crc;              // every frame protected
    bool infoFrame;        // the encoder wrote an Info/Xing frame ahead of the audio (see below)
    Lead lead;
    bool id3v1;            // a 128-byte ID3v1 tag at the end
};

namespace table {
using namespace miravel::bitstream;
inline constexpr uint16_t S = 0, J = 1, D = 2, M = 3;
inline constexpr uint16_t L3 = kLayerIII, L2 = kLayerII;
inline constexpr uint16_t V1 = kVersionMpeg1, V2 = kVersionMpeg2, V25 = kVersionMpeg25;
}  // namespace table

// lame writes its Info/Xing frame at the stream's own bit rate for CBR, and
// leaves it out when such a frame is too small to hold the tag: the CBR files
// whose frames are 156 bytes or smaller have none.  -t leaves it out too.
inline constexpr CorpusFile kCorpus[] = {
    // name, layer, version, rate, mode, kbps, crc, info frame, lead, id3v1
    {"m1-32k-mono-cbr32.mp3", table::L3, table::V1, 32000, table::M, 32, false, false, Lead::None, false},
    {"m1-32k-stereo-cbr320.mp3", table::L3, table::V1, 32000, table::S, 320, false, true, Lead::None, false},
    {"m1-44k-joint-cbr128.mp3", table::L3, table::V1, 44100, table::J, 128, false, true, Lead::None, false},
    {"m1-44k-dual-cbr192.mp3", table::L3, table::V1, 44100, table::D, 192, false, true, Lead::None, false},
    {"m1-48k-stereo-cbr256.mp3", table::L3, table::V1, 48000, table::S, 256, false, true, Lead::None, false},
    {"m1-48k-joint-cbr64-notag.mp3", table::L3, table::V1, 48000, table::J, 64, false, false, Lead::None, false},
    {"m1-44k-joint-vbr.mp3", table::L3, table::V1, 44100, table::J, 0, false, true, Lead::None, false},
    {"m1-48k-mono-vbr.mp3", table::L3, table::V1, 48000, table::M, 0, false, true, Lead::None, false},
    {"m1-44k-mono-crc.mp3", table::L3, table::V1, 44100, table::M, 96, true, true, Lead::None, false},
    {"m1-48k-stereo-crc.mp3", table::L3, table::V1, 48000, table::S, 160, true, true, Lead::None, false},
    {"m1-32k-dual-crc-vbr.mp3", table::L3, table::V1, 32000, table::D, 0, true, true, Lead::None, false},
    {"m1-44k-joint-id3.mp3", table::L3, table::V1, 44100, table::J, 112, false, true, Lead::Id3v2, true},
    {"m2-16k-mono-cbr8.mp3", table::L3, table::V2, 16000, table::M, 8, false, false, Lead::None, false},
    {"m2-22k-stereo-cbr160.mp3", table::L3, table::V2, 22050, table::S, 160, false, true, Lead::None, false},
    {"m2-24k-joint-cbr64.mp3", table::L3, table::V2, 24000, table::J, 64, false, true, Lead::None, false},
    {"m2-22k-dual-cbr96.mp3", table::L3, table::V2, 22050, table::D, 96, false, true, Lead::None, false},
    {"m2-22k-joint-vbr.mp3", table::L3, table::V2, 22050, table::J, 0, false, true, Lead::None, false},
    {"m2-16k-mono-crc.mp3", table::L3, table::V2, 16000, table::M, 32, true, false, Lead::None, false},
    {"m2-24k-joint-crc.mp3", table::L3, table::V2, 24000, table::J, 80, true, true, Lead::None, false},
    {"m2-24k-stereo-crc-id3.mp3", table::L3, table::V2, 24000, table::S, 48, true, false, Lead::Id3v2, true},
    {"m25-8k-mono-cbr8.mp3", table::L3, table::V25, 8000, table::M, 8, false, false, Lead::None, false},
    {"m25-11k-stereo-cbr64.mp3", table::L3, table::V25, 11025, table::S, 64, false, true, Lead::None, false},
    {"m25-12k-joint-cbr32.mp3", table::L3, table::V25, 12000, table::J, 32, false, true, Lead::None, false},
    {"m25-8k-dual-cbr16.mp3", table::L3, table::V25, 8000, table::D, 16, false, false, Lead::None, false},
    {"m25-11k-mono-crc.mp3", table::L3, table::V25, 11025, table::M, 24, true, false, Lead::None, false},
    {"m25-12k-joint-crc-vbr.mp3", table::L3, table::V25, 12000, table::J, 0, true, true, Lead::None, false},
    {"ff-44k-joint-cbr96.mp3", table::L3, table::V1, 44100, table::J, 96, false, true, Lead::Id3v2, false},
    {"l2-48k-stereo-192.mp2", table::L2, table::V1, 48000, table::S, 192, false, false, Lead::None, false},
    {"l2-44k-dual-crc-128.mp2", table::L2, table::V1, 44100, table::D, 128, true, false, Lead::None, false},
    {"l2-24k-mono-64.mp2", table::L2, table::V2, 24000, table::M, 64, false, false, Lead::None, false},
    {"l2-32k-stereo-384.mp2", table::L2, table::V1, 32000, table::S, 384, false, false, Lead::None, false},
    // ffmpeg's stream copy keeps the audio frames only: the Info frame of the
    // source MP3 does not reach the RIFF file.
    {"riff-m1-44k-joint-cbr128.wav", table::L3, table::V1, 44100, table::J, 128, false, false, Lead::Riff, false},
};

// Files whose names start with "ff-" were written by ffmpeg's MP3 muxer.
inline bool WrittenByFfmpegMuxer(const CorpusFile& f) { return std::string_view(f.name).starts_with("ff-"); }

inline std::string CorpusPath(const CorpusFile& f) { return std::string(MIRAVEL_CORPUS_DIR) + "/" + f.name; }

// The Layer III files of the corpus; with `protectedOnly`, those whose every
// frame carries a CRC.
inline std::vector<CorpusFile> Layer3Files(bool protectedOnly = false) {
    std::vector<CorpusFile> files;
    for (const CorpusFile& f : kCorpus)
        if (f.layer == bitstream::kLayerIII && (f.crc || !protectedOnly)) files.push_back(f);
    return files;
}

inline void PrintTo(const CorpusFile& f, std::ostream* os) { *os << f.name; }

// The file name made usable as a GoogleTest parameter name.
struct CorpusParamName {
    std::string operator()(const ::testing::TestParamInfo<CorpusFile>& param) const {
        std::string s;
        for (const char* c = param.param.name; *c; ++c) s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return s;
    }
};

}  // namespace miravel::crosscheck
