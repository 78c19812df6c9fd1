// The tags a raw MPEG audio file carries around its frames: an ID3v2 tag
// at its start, an APEv2 tag and an ID3v1 tag at its end.  They are found
// here so that a save can carry them, byte for byte, to the file it writes,
// and so that a scan knows where the frames after an ID3v2 tag begin: the
// tag's header gives its size, so the first frame after it stands at a
// known place, like a frame at the start of a file.
//
// Nothing here judges the tags' contents; a tag is recognised by its
// header or footer and taken whole.  A RIFF file keeps its tags in chunks,
// which the RIFF writer carries with its other chunks; its "id3 " chunk is
// read here as the ID3v2 tag that opens a raw file saved from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitstream/bitstream_parser.h"
#include "bitstream/file_io.h"

namespace miravel {

inline constexpr size_t kId3v2HeaderBytes = 10;
inline constexpr size_t kId3v1Bytes = 128;
inline constexpr size_t kApeFooterBytes = 32;

// The tags of one file, each as stored there (empty when absent).
struct FileTags {
    std::vector<uint8_t> id3v2;  // at the start
    std::vector<uint8_t> ape;    // at the end, before an ID3v1 tag
    std::vector<uint8_t> id3v1;  // the last 128 bytes
    // `id3v2` is a RIFF file's "id3 " chunk: RIFF output already carries
    // it with the source's other chunks.
    bool inRiffChunk = false;
    bool Empty() const { return id3v2.empty() && ape.empty() && id3v1.empty(); }
};

// The whole size of an ID3v2 tag (header, body and footer) whose header is
// `head` (n bytes from the file's first byte); 0 when `head` opens none.
uint64_t Id3v2TagBytes(const uint8_t* head, size_t n);

// The size of the ID3v2 tag that opens `file`, when it fits in the file;
// 0 otherwise.  Reads without moving the file's offset.
uint64_t LeadingTagBytes(bitstream::FileHandle file);

// The tags of the file at `path`.  Empty when it has none or cannot be
// read.  Of a RIFF file, only the ID3v2 tag its "id3 " chunk holds.
FileTags ReadTags(const char* path);

// For a parser about to read `file` from its first byte: a frame found
// right after the file's ID3v2 tag counts as confirmed, as a frame at the
// file's first byte does.  A tag whose size points anywhere else than at a
// frame changes nothing: the first frame found is judged as after junk.
void ExpectFramesAfterLeadingTag(bitstream::BitstreamParser* parser, bitstream::FileHandle file);

}  // namespace miravel
