#include "playback/wave_player.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

#include "settings/settings_store.h"
#include "bitstream/frame_level.h"

namespace miravel {

using namespace bitstream;

namespace {

// A play with loop mode on whose ranges restart this many times without a
// single buffer queued can never produce sound: it is ended.
constexpr int kMaxRestartsWithoutOutput = 3;

constexpr auto kStopLockWait = std::chrono::milliseconds(200);
constexpr auto kReopenPause = std::chrono::milliseconds(2);

// The frames `index` lists are not in its source: a file that changed since
// it was indexed, or (`chunkWrong`) a RIFF index chunk that does not
// describe the unchanged file it came with.
Failure IndexFailure(const FrameIndex& index, bool chunkWrong) {
    if (chunkWrong) return Failure{FailureKind::BadInput, {}, 0, kStrIndexMismatch, index.DisplayName()};
    return Failure{FailureKind::Changed, {}, 0, kStrSourceChanged, index.DisplayName()};
}

}  // namespace

CWavePlayer::CWavePlayer(PlaybackSource& source, const SettingsStore* settings)
    : source_(source), settings_(settings), decoderFactory_(CreateMpg123Decoder) {
    AllocSpare();
}

CWavePlayer::~CWavePlayer() { ShutdownPlayback(); }

// From whichever thread is feeding.
void CWavePlayer::Report(Failure failure) { source_.PlaybackFailed(std::move(failure)); }

// ---------------------------------------------------------------------------
// Starting and feeding

bool CWavePlayer::BeginRun(const PlayRange& range) {
    if (shutDown_) return false;
    if (range.startBits > range.endBits) {
        // The frames of one file follow one another: an index that lists
        // them backwards does not describe the file.
        if (range.check.Active())
            Report(IndexFailure(*range.check.Index(), range.check.Index()->FromIndexChunk()));
        return false;
    }
    m_thread.StartWorker(this);

    // Held for the whole start: the worker neither refills nor counts until
    // this run is set up and its first buffers are queued.
    m_lock.acquire();
    if (m_parserOrphaned.exchange(false)) DestroyParserLocked();
    if (m_parser) {
        // A run is still active: its audio is discarded.
        m_feeding = false;
        DestroyParserLocked();
        std::lock_guard<std::mutex> device(deviceMutex_);
        if (m_hWaveOut) m_hWaveOut->Reset();
    }
    ++m_run;
    m_feeding = true;
    m_endReported = false;
    m_restartsWithoutOutput = 0;
    m_runBuffers = 0;

    m_parser = MakeParser(kStreamRingSize);
    bool started = m_parser != nullptr;
    if (started && !OpenRangeSource(range)) started = false;
    if (started) {
        m_decoder = decoderFactory_ ? decoderFactory_() : nullptr;
        started = m_decoder != nullptr;
    }
    if (!started) {
        m_feeding = false;
        DestroyParserLocked();
        m_lock.release();
        return false;
    }
    m_reportDeviceError = true;
    m_rangeEnd = range.endBits;
    m_frameNo = range.firstFrameNo;
    m_nextFrameNo = -1;
    m_joints.Reset();
    const FrameIndex* index = range.check.Index();
    m_joints.BeginStretch(range.path,
                          index ? index->Count() > 0 && range.startBits == index->BitOffsetAt(0) : range.startBits == 0);
    Reposition(m_parser.get(), m_file.get(), static_cast<int64_t>(range.seekBits / 8));
    Fill(m_parser.get(), m_file.get());
    m_pendingPresent = false;
    FeedFrames();
    m_lock.release();
    return true;
}

void CWavePlayer::FeedFrames() {
    while (m_parser && m_feeding) {
        const int r = NextFrame(m_parser.get());
        if (r == NeedData) {
            if (Fill(m_parser.get(), m_file.get()) == 0) NextRange();
            continue;
        }
        if (r == NoFrame) continue;
        if (m_parser->lastFramePosition > m_rangeEnd) {
            // The range is finished; the frame just found belongs to no
            // range and the pending frame waits for the next range.
            NextRange();
            continue;
        }
        const FrameHeader& h = m_parser->header;
        if (m_check.Judge(m_parser->lastFramePosition, h.layer == kLayerIII, SamplingRateHz(h)) ==
            IndexedFrameCheck::Verdict::Mismatch) {
            Mismatch();
            return;
        }
        // The new frame is taken before the pending one plays: its joint
        // repair may lay bytes into the pending frame.
        TakeNextFrame();
        if (PlayPendingFrame()) return;
        MakeNextFramePending();
        if (m_buffers > kBuffersAhead) return;
    }
}

void CWavePlayer::TakeNextFrame() {
    m_nextHeader = m_parser->header;
    m_nextSideInfo = m_parser->sideInfo;
    m_nextBytes = CopyFrameBytes(m_parser.get(), m_nextFrame);
    // A joint is mended as a save mends it, so that what plays is what a
    // save writes (stream/joint_repair.h): the frame in front of it is the
    // pending frame, which has not played yet.
    if (m_nextBytes == 0 || m_nextHeader.layer != kLayerIII) return;
    const uint64_t at = m_parser->lastFramePosition;
    if (m_joints.AtJoint(at)) {
        FrameInFront inFront;
        if (m_pendingPresent && m_pendingHeader.layer == kLayerIII)
            inFront = {m_pendingFrame, m_pendingBytes, m_pendingHeader};
        m_joints.Repair(m_nextFrame, m_nextBytes, m_nextHeader, m_file.get(), at, &inFront);
    }
    m_joints.FrameDone(at + m_parser->header.frameBits);
}

void CWavePlayer::MakeNextFramePending() {
    m_pendingHeader = m_nextHeader;
    m_pendingSideInfo = m_nextSideInfo;
    m_pendingBytes = m_nextBytes;
    std::memcpy(m_pendingFrame, m_nextFrame, m_nextBytes);
    m_pendingPresent = m_pendingBytes > 0;
}

bool CWavePlayer::NextRange() {
    // A range cut short (its file truncated, its frames moved) ends here.
    if (!m_check.Complete()) return Mismatch();
    CloseSource();
    PlayRange range;
    if (!source_.GetNextRange(range)) return EndOfInput();
    if (range.firstFrameNo != -1 && ++m_restartsWithoutOutput >= kMaxRestartsWithoutOutput) return EndOfInput();
    if (!OpenRangeSource(range)) return EndOfInput();
    m_rangeEnd = range.endBits;
    m_nextFrameNo = range.firstFrameNo;
    m_joints.BeginStretch(range.path);
    Reposition(m_parser.get(), m_file.get(), static_cast<int64_t>(range.seekBits / 8));
    Fill(m_parser.get(), m_file.get());
    return true;
}

// No further input: the frame still pending is decoded (the last frame of
// the play), then the queued audio plays out.  When nothing is queued at
// all, no buffer of this run will come back to report the end, so it is
// reported here.
bool CWavePlayer::EndOfInput() {
    if (PlayPendingFrame()) return false;  // the hand-over failed and ended playback
    Stop(false);
    if (m_runBuffers == 0 && m_feeding) {
        CloseDevice();
        ReportEnd();
    }
    return false;
}

void CWavePlayer::ReportEnd() {
    if (m_endReported) return;
    m_endReported = true;
    source_.PlaybackEnded();
}

bool CWavePlayer::PlayPendingFrame() {
    if (!m_pendingPresent) return false;
    m_pendingPresent = false;
    if (m_pendingHeader.layer != kLayerIII) return false;  // passed over, not counted

    const uint16_t target = m_frameNo >= 0 ? source_.GetFrameGain(static_cast<uint32_t>(m_frameNo)) : kTargetUnchanged;
    RingBitReader frame;
    frame.Init(m_pendingFrame, m_pendingFrame + m_pendingBytes - 1);
    if (ApplyTargetGain(m_pendingHeader, m_pendingSideInfo, target).changed)
        WriteGlobalGains(frame, m_pendingHeader, m_pendingSideInfo);
    RenewCrc(frame, m_pendingHeader);

    // The number now belongs to the frame that will be pending next.
    if (m_nextFrameNo != -1) {
        m_frameNo = m_nextFrameNo;
        m_nextFrameNo = -1;
    } else {
        ++m_frameNo;
    }

    if (DecodeAndQueue(m_pendingFrame, m_pendingBytes) == -1) {
        Stop(false);
        ReportEnd();
        return true;
    }
    return false;
}

int32_t CWavePlayer::DecodeAndQueue(const uint8_t* bytes, size_t count) {
    if (!m_spare || !m_decoder) return m_buffers;
    while (count > 0 && m_spare) {
        const size_t taken = m_decoder->Feed(bytes, count);
        bytes += taken;
        count -= taken;
        size_t written = 0;
        const DecodeResult result = m_decoder->Decode(m_spare->data, kDecoderOutputBytes, &written);
        if (!DecodeSucceeded(result) || written == 0) {
            if (taken == 0) break;  // the decoder takes nothing more: give the frame up
            continue;
        }
        const DecoderOutputFormat format = m_decoder->GetOutputFormat();
        if (!OpenDevice(format.sampleRate)) return -1;
        if (written > kDecoderOutputBytes) written = kDecoderOutputBytes;
        written &= ~size_t{1};
        if (format.channels == 1) {
            // Widen in place, from the last sample backwards: n mono
            // samples become n identical stereo pairs.
            auto* samples = reinterpret_cast<int16_t*>(m_spare->data);
            for (size_t i = written / 2; i-- > 0;) samples[2 * i] = samples[2 * i + 1] = samples[i];
            m_spare->header.length = static_cast<uint32_t>(2 * written);
        } else {
            m_spare->header.length = static_cast<uint32_t>(written);
        }
        if (!QueueSpare()) return -1;
    }
    return m_buffers;
}

// ---------------------------------------------------------------------------
// The device and the buffers

bool CWavePlayer::DeviceOpen() const {
    std::lock_guard<std::mutex> device(deviceMutex_);
    return m_hWaveOut != nullptr;
}

bool CWavePlayer::OpenDevice(uint32_t sampleRate) {
    {
        std::lock_guard<std::mutex> device(deviceMutex_);
        if (m_hWaveOut && m_deviceRate == sampleRate) return true;
    }
    const unsigned n = output_ ? output_->DeviceCount() : 0;
    // The configured device first, then the lower-numbered ones; without a
    // setting the highest-numbered device first.
    const int32_t configured =
        settings_ ? settings_->GetProfileInt(kSettingsSection, kAudioDeviceValue, static_cast<int32_t>(n))
                  : static_cast<int32_t>(n);
    const unsigned k = static_cast<unsigned>(configured);
    const long first = k < n ? static_cast<long>(k) : static_cast<long>(n) - 1;

    std::string lastError;
    for (long d = first; d >= 0; --d) {
        std::string name;
        if (!output_->GetDeviceName(static_cast<unsigned>(d), name)) continue;
        if (DeviceOpen()) {
            // A new sampling rate: what is queued plays out first, then the
            // device is opened again.
            {
                std::lock_guard<std::mutex> device(deviceMutex_);
                if (m_hWaveOut) m_hWaveOut->Drain();
            }
            std::this_thread::sleep_for(kReopenPause);
            CloseDevice();
        }
        m_deviceRate = sampleRate;
        std::unique_ptr<WaveOutDevice> opened;
        const WaveResult error = output_->Open(static_cast<unsigned>(d), sampleRate, &m_thread, opened);
        if (error == kWaveOk && opened) {
            std::lock_guard<std::mutex> device(deviceMutex_);
            m_hWaveOut = std::move(opened);
            return true;
        }
        lastError = output_->ErrorText(error).substr(0, 256);
    }
    if (m_reportDeviceError) {
        m_reportDeviceError = false;
        // Without a device that could even be asked, the reason is empty.
        Report(Failure{FailureKind::Device, std::move(lastError), 0, kStrNoAudioDevice, {}});
    }
    return false;
}

void CWavePlayer::CloseDevice() {
    std::unique_ptr<WaveOutDevice> closing;
    {
        std::lock_guard<std::mutex> device(deviceMutex_);
        closing = std::move(m_hWaveOut);
    }
    if (closing) closing->Close();
}

// A buffer's header names the buffer it lies in (`user`), so the buffer can
// be freed from the header the device hands back.
bool CWavePlayer::AllocSpare() {
    m_spare.reset(new (std::nothrow) WaveBuffer());
    if (!m_spare) return false;
    m_spare->header.data = m_spare->data;
    m_spare->header.user = m_spare.get();
    ++m_buffers;
    return true;
}

void CWavePlayer::FreeBuffer(WaveHeader* header) { delete static_cast<WaveBuffer*>(header->user); }

bool CWavePlayer::QueueSpare() {
    WaveHeader* header = &m_spare->header;
    header->run = m_run;
    {
        std::lock_guard<std::mutex> device(deviceMutex_);
        if (!m_hWaveOut || m_hWaveOut->Prepare(header) != kWaveOk) return false;
        if (m_hWaveOut->Write(header) != kWaveOk) {
            m_hWaveOut->Unprepare(header);
            return false;
        }
    }
    // The device owns the buffer now (it may already have come back); it
    // is freed when it returns.
    (void)m_spare.release();
    m_restartsWithoutOutput = 0;
    ++m_runBuffers;
    AllocSpare();
    return true;
}

void CWavePlayer::BufferDone(WaveHeader* header) {
    const uint64_t run = header->run;
    {
        std::lock_guard<std::mutex> device(deviceMutex_);
        if (m_hWaveOut) m_hWaveOut->Unprepare(header);
    }
    FreeBuffer(header);
    --m_buffers;

    m_lock.acquire();
    if (m_parserOrphaned.exchange(false)) DestroyParserLocked();
    // Buffers of an earlier run (returned after a stop and a new start) are
    // not counted as played, but they make room: the new run, which may have
    // found the device full of them at its start, is refilled.
    const bool current = run == m_run;
    if (current) --m_runBuffers;
    if (m_feeding) {
        if (current) source_.FrameDone();
        FeedFrames();
    }
    if (m_buffers < 2) {
        if (m_feeding && current && !m_endReported) {
            source_.FrameDone();
            source_.FrameDone();
            CloseDevice();
            ReportEnd();
        } else {
            CloseDevice();
        }
    }
    if (m_parserOrphaned.exchange(false)) DestroyParserLocked();
    m_lock.release();
}

// ---------------------------------------------------------------------------
// Stopping, pausing, teardown

void CWavePlayer::Stop(bool reset) {
    m_feeding = !reset;
    bool locked = false;
    if (reset) locked = m_lock.try_acquire_for(kStopLockWait);
    if (!reset || locked)
        DestroyParserLocked();
    else
        m_parserOrphaned = true;  // the worker is busy with it: it destroys it next
    if (reset) {
        {
            std::lock_guard<std::mutex> device(deviceMutex_);
            if (m_hWaveOut) m_hWaveOut->Reset();
        }
        if (locked) m_lock.release();
    }
}

void CWavePlayer::Pause() {
    std::lock_guard<std::mutex> device(deviceMutex_);
    if (m_hWaveOut) m_hWaveOut->Pause();
}

void CWavePlayer::Resume() {
    std::lock_guard<std::mutex> device(deviceMutex_);
    if (m_hWaveOut) m_hWaveOut->Restart();
}

void CWavePlayer::ShutdownPlayback() {
    if (shutDown_) return;
    shutDown_ = true;
    // No notice is handled from here on; the one in hand is finished first.
    m_thread.Suspend();
    Resume();
    Stop(true);
    CloseDevice();
    // The buffers the device gave back wait in the worker's queue.
    for (WaveHeader* header : m_thread.TakeQueuedBuffers()) {
        FreeBuffer(header);
        --m_buffers;
    }
    m_thread.Quit();
    if (m_parserOrphaned.exchange(false)) DestroyParserLocked();
    if (m_spare) {
        m_spare.reset();
        --m_buffers;
    }
    m_decoder.reset();
}

// ---------------------------------------------------------------------------
// Source files

bool CWavePlayer::OpenRangeSource(const PlayRange& range) {
    m_check = IndexedFrameCheck();
    if (!OpenSource(range.path)) {
        // The message names the file; the system's reason is kept in
        // `error` alone, as the message has no place for it.
        const int error = errno;
        Report(Failure{error == ENOENT ? FailureKind::NotFound : FailureKind::Io, {}, error, kStrCannotReadSource,
                       range.path});
        return false;
    }
    if (!range.check.SourceMatches(m_file.get())) {
        Report(IndexFailure(*range.check.Index(), false));
        CloseSource();
        return false;
    }
    m_check = range.check;
    return true;
}

bool CWavePlayer::Mismatch() {
    const FrameIndex* index = m_check.Index();
    const bool chunkWrong = index->FromIndexChunk() && m_check.SourceMatches(m_file.get());
    Report(IndexFailure(*index, chunkWrong));
    m_check = IndexedFrameCheck();
    m_pendingPresent = false;  // never played: it may be the start of what does not match
    return EndOfInput();
}

bool CWavePlayer::OpenSource(const std::string& name) {
    m_file.reset(OpenForRead(name.c_str()));
    return static_cast<bool>(m_file);
}

void CWavePlayer::CloseSource() {
    m_file.reset();
}

void CWavePlayer::DestroyParserLocked() {
    m_parser.reset();
    CloseSource();
    m_pendingPresent = false;
}

}  // namespace miravel
