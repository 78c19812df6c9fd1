// Helpers of the round-trip tests: running the miravel tool, reading what
// `miravel frames --json` prints, and reading MPEG audio headers and RIFF
// chunks straight from the bytes (written here, apart from the bitstream and
// stream modules they check).  Running other programs, scratch directories
// and whole files come from tests/support.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace miravel::roundtrip {

// ---- The miravel tool ---------------------------------------------------------

// Runs the miravel tool built with these tests.
test::RunResult Miravel(const std::vector<std::string>& args, int timeoutSeconds = 0);

// True when `text` is exactly one non-empty line ending in a newline.
bool IsOneLine(const std::string& text);

// ---- What the tool prints ---------------------------------------------------

struct ListedFrame {
    uint64_t bitOffset = 0;
    unsigned level = 0;
};
// Parses `miravel frames --json`; `ok` is false when the text is not the
// array the tool documents (frame numbers counting from 0).
std::vector<ListedFrame> ParseFramesJson(const std::string& json, bool& ok);

// The value after "KEY:" on a line of `miravel info`, trimmed; "" if absent.
std::string InfoField(const std::string& info, const std::string& key);

// ---- Corpus -----------------------------------------------------------------

std::string CorpusFilePath(const std::string& name);

// ---- MPEG audio headers -----------------------------------------------------

// Length in bytes of the Layer III frame whose header starts at `p` (at
// least 4 bytes), 0 when those bytes are not a valid Layer III header.
size_t Layer3FrameBytes(const uint8_t* p);

struct FrameSpan {
    size_t offset = 0;
    size_t size = 0;
};

// The frames that tile `data` from `first` up to `end`, each found by its
// header's length; `ok` is false when they do not land exactly on `end`.
std::vector<FrameSpan> TileFrames(const std::vector<uint8_t>& data, size_t first, size_t end, bool& ok);

// Where the stream of a corpus file lies: after an ID3v2 tag or the RIFF
// header, before an ID3v1 tag.
struct StreamBounds {
    size_t first = 0;
    size_t end = 0;
    bool leadingJunk = false;
};
StreamBounds FindStream(const std::vector<uint8_t>& data);

std::vector<uint8_t> Concat(const std::vector<uint8_t>& data, const std::vector<FrameSpan>& frames);

// ---- RIFF --------------------------------------------------------------------

struct ChunkSpan {
    std::string id;
    uint64_t headerOffset = 0;  // the chunk's id
    uint32_t size = 0;          // as declared
    unsigned spacesBefore = 0;  // spaces stepped over to reach it
};

// Walks the chunks of a RIFF file the way this program writes them: a chunk
// ends after its declared size (plus a pad byte when odd), and the 1 to 3
// spaces the writer puts before an aligned chunk are stepped over.
std::vector<ChunkSpan> WalkChunks(const std::vector<uint8_t>& file);
const ChunkSpan* FindChunk(const std::vector<ChunkSpan>& chunks, const std::string& id);

inline uint32_t LE32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t LE64(const uint8_t* p) { return uint64_t{LE32(p)} | (uint64_t{LE32(p + 4)} << 32); }

// The shared test helpers, named in this namespace for the tests written in
// it (those of tests/roundtrip and tests/cli); tests/playback_devices
// still reaches some of them as roundtrip::.
using test::DefaultTimeoutSeconds;
using test::Describe;
using test::Exists;
using test::ReadAll;
using test::RunProgram;
using test::RunResult;
using test::SameFileContents;
using test::ScratchDir;
using test::TemporaryFileNextTo;
using test::WriteAll;

}  // namespace miravel::roundtrip
