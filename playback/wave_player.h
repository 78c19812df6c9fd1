// The playback engine.  It reads the stretches of source files that its
// PlaybackSource (a document) names one after the other, finds their frames with
// a BitstreamParser, gives every Layer III frame the level its document
// frame asks for (the same gain rewrite as saving), decodes it, and queues
// one output buffer of 16-bit stereo PCM per frame on the wave-output
// device.  A worker thread (CWaveThread) takes the buffers back as the
// device finishes them, refills, and tells the source about every played
// buffer (FrameDone), about the end of playback (PlaybackEnded) and about
// whatever kept a play from starting or going on (PlaybackFailed).  The
// first frame of every stretch that does not continue the one before it
// (and the first frame played) is mended as a save mends it
// (stream/joint_repair.h), so that what plays at a joint is what a save
// will hold there.
//
// The one-frame delay.  A frame is decoded only once the parser has found
// the frame after it (or the next range has been opened), so that the frame
// handed to the decoder is complete and its successor known.  When the
// input runs out, the frame still waiting is decoded too: a selection plays
// its last frame, and a play of a single frame is heard.
//
// Threads and the play lock.  BeginRun runs on the user-interface thread
// and holds the play lock for the whole start, so the worker neither feeds
// nor counts until the start is complete.  The worker holds the lock while
// it refills and reports.  Stop(true) waits at most 200 ms for the lock;
// without it, it leaves the parser to the worker, which destroys it the
// next time it takes the lock.  Every buffer carries the number of the run
// it was queued for, so buffers of an earlier run that come back after a
// restart are freed without being counted.
//
// The source's callbacks run on the worker thread (FrameDone, PlaybackEnded,
// PlaybackFailed, GetNextRange, GetFrameGain) or inside BeginRun on the
// caller's thread; a GUI moves what they show to its own thread.  The
// engine shows nothing itself: its owner tells the user of its failures.
//
// The owner of both the engine and its source calls ShutdownPlayback()
// before the source goes, so that no callback reaches a source being
// destroyed; the destructor calls it too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

#include "bitstream/bitstream_parser.h"
#include "bitstream/file_io.h"
#include "bitstream/frame_header.h"
#include "playback/decoder.h"
#include "playback/wave_output.h"
#include "playback/wave_thread.h"
#include "resources/result.h"
#include "resources/string_table.h"
#include "stream/file_stretch.h"
#include "stream/frame_index.h"
#include "stream/joint_repair.h"

namespace miravel {

class SettingsStore;

// One contiguous run of frames of one source file (a stretch whose check
// ends the play with a message when its source is no longer the file
// indexed, or a frame is not the one listed), and its place in the document.
struct PlayRange : FileStretch {
    int32_t firstFrameNo = -1;  // document frame number of the first frame, or -1 when numbering continues
};

// Output buffers: a header and a data area for twice the largest decoder
// output, so that mono output can be widened to stereo in place.
inline constexpr size_t kWaveBufferDataBytes = 2 * kDecoderOutputBytes;
struct WaveBuffer {
    WaveHeader header;
    uint8_t data[kWaveBufferDataBytes];
};
inline constexpr size_t kWaveBufferBytes = sizeof(WaveBuffer);

// What the engine asks of the frame sequence it plays (a document).
class PlaybackSource {
public:
    virtual ~PlaybackSource() = default;
    // The range after the current one; false when there is none.
    virtual bool GetNextRange(PlayRange& range) = 0;
    // The target level of document frame `frameNo` (0xFFFF: unchanged).
    virtual uint16_t GetFrameGain(uint32_t frameNo) const = 0;
    // One more buffer has played.
    virtual void FrameDone() = 0;
    // The play has ended by itself.
    virtual void PlaybackEnded() = 0;
    // A play could not start or go on, for the user to be told; in the
    // order things happened.  Message and argument name what the user sees:
    // kind Device when no output device could be opened (its reason the
    // sound system's last error text, which may be empty), else a source
    // file that could not be read or no longer matches its index.
    virtual void PlaybackFailed(Failure failure) = 0;
};
// The engine keeps this many buffers (the spare included) before it stops
// feeding and waits for the device.
inline constexpr int32_t kBuffersAhead = 14;

class CWavePlayer {
public:
    // `source` names what to play and hears of failures; `settings` holds
    // the "Audio device" setting (may be null).  No sound is made until
    // SetWaveOutput.
    explicit CWavePlayer(PlaybackSource& source, const SettingsStore* settings = nullptr);
    ~CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // Where the sound goes (null: nowhere, every play reports that no device
    // is there) and what decodes it (the libmpg123 decoder by default).
    // Set them while nothing plays.
    void SetWaveOutput(WaveOutput* output) { output_ = output; }
    void SetDecoderFactory(DecoderFactory factory) { decoderFactory_ = factory; }

    // Starts playing `range` and, after it, whatever GetNextRange supplies.
    // False, changing nothing, when start > end (after a failure reported
    // when the range's index is checked: such an index does not describe
    // its file); false when the source file cannot be opened (after a
    // failure with kStrCannotReadSource) or is not the file its index was
    // made from (kStrSourceChanged), or no decoder can be made.
    bool BeginRun(const PlayRange& range);
    // reset = true: the user stops, everything queued is discarded.
    // reset = false: no more input; what is queued plays out.
    void Stop(bool reset);
    void Pause();
    void Resume();

    // Buffers in existence: queued in the device plus the spare.
    int32_t BuffersInExistence() const { return m_buffers.load(); }
    bool DeviceOpen() const;

    // The worker's side: a buffer has come back from the device.
    void BufferDone(WaveHeader* header);

    // Stops playback for good, frees the buffers and ends the worker.  Safe
    // to call twice; the destructor calls it too.
    void ShutdownPlayback();

private:
    void FeedFrames();
    bool NextRange();
    bool PlayPendingFrame();
    int32_t DecodeAndQueue(const uint8_t* bytes, size_t count);
    bool OpenDevice(uint32_t sampleRate);
    void CloseDevice();
    bool AllocSpare();
    bool QueueSpare();
    bool EndOfInput();
    void Report(Failure failure);
    void ReportEnd();
    bool OpenSource(const std::string& name);
    // Opens a range's source and checks it against the range's index; on
    // failure it is reported and false returned.
    bool OpenRangeSource(const PlayRange& range);
    // The source does not hold the frames its index lists: the frame in
    // hand is dropped, the failure reported, and no further input is read.
    bool Mismatch();
    void CloseSource();
    void DestroyParserLocked();
    // Copies the frame the parser handed out into the next-frame buffer,
    // mending its joint; then makes it the pending frame.
    void TakeNextFrame();
    void MakeNextFramePending();
    void FreeBuffer(WaveHeader* header);

    PlaybackSource& source_;
    const SettingsStore* settings_;
    WaveOutput* output_ = nullptr;
    DecoderFactory decoderFactory_;

    // Read side.
    bitstream::ParserHandle m_parser;
    bitstream::FrameHeader m_pendingHeader;
    bitstream::Layer3SideInfo m_pendingSideInfo;
    // The pending frame, copied out of the ring when the parser handed it
    // out: a refill, a reposition or a frame found after a loss of sync can
    // then never touch it.
    bool m_pendingPresent = false;
    unsigned m_pendingBytes = 0;
    uint8_t m_pendingFrame[bitstream::kMaxFrameBytes + bitstream::kBufferPadding] = {};
    // The frame taken after it, until the pending frame has played.
    bitstream::FrameHeader m_nextHeader;
    bitstream::Layer3SideInfo m_nextSideInfo;
    unsigned m_nextBytes = 0;
    uint8_t m_nextFrame[bitstream::kMaxFrameBytes + bitstream::kBufferPadding] = {};
    bitstream::UniqueFile m_file;
    JointRepair m_joints;  // the joints between the ranges played, mended as a save does
    uint64_t m_rangeEnd = 0;
    IndexedFrameCheck m_check;  // the current range's frames against its index
    int32_t m_nextFrameNo = -1;
    int32_t m_frameNo = 0;
    std::unique_ptr<Decoder> m_decoder;
    int m_restartsWithoutOutput = 0;  // ranges that restarted numbering since a buffer was last queued

    // Engine.
    CWaveThread m_thread;
    std::binary_semaphore m_lock{1};
    std::atomic<bool> m_feeding{false};
    std::atomic<bool> m_parserOrphaned{false};  // Stop(true) left the parser to the worker
    mutable std::mutex deviceMutex_;            // guards m_hWaveOut against the two threads
    std::unique_ptr<WaveOutDevice> m_hWaveOut;
    bool m_reportDeviceError = true;
    std::unique_ptr<WaveBuffer> m_spare;
    uint32_t m_deviceRate = 0;
    std::atomic<int32_t> m_buffers{0};
    std::atomic<uint64_t> m_run{0};  // number of the current run; buffers carry it
    int32_t m_runBuffers = 0;    // buffers of the current run queued and not yet handled back (under the lock)
    bool m_endReported = false;  // PlaybackEnded was called for the current run
    bool shutDown_ = false;
};

}  // namespace miravel
