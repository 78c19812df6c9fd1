// The document's decoded waveform: the worker that measures its source
// files and the store of their figures on the user-interface thread.
#include "editor/waveform_peaks.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "document/audio_document.h"
#include "operations/faded_peaks.h"
#include "resources/user_interface.h"

namespace miravel {

bool ArrivalShows(const AudioDocument& doc, uint32_t firstFrame, uint32_t lastFrame, const FrameIndex* index,
                  uint32_t first, uint32_t count) {
    if (count == 0) return false;
    const uint64_t last = uint64_t{first} + count - 1;
    for (const Segment& s : doc.Segments()) {
        if (s.index != index || s.documentLast < firstFrame || s.documentFirst > lastFrame) continue;
        // The part of the segment inside the frames shown, as entries.
        const uint64_t from = s.firstEntry + (std::max(firstFrame, s.documentFirst) - s.documentFirst);
        const uint64_t to = s.firstEntry + (std::min(lastFrame, s.documentLast) - s.documentFirst);
        if (from <= last && first <= to) return true;
    }
    return false;
}

// The inverse of ArrivalShows: each segment of `index` whose entries overlap the arrival gives one
// range. With entries 1000..1099 at frame 100, entries 1090..1119 give frames 190..199.
std::vector<std::pair<uint32_t, uint32_t>> FramesOfEntries(const AudioDocument& doc, const FrameIndex* index,
                                                           uint32_t first, uint32_t count) {
    std::vector<std::pair<uint32_t, uint32_t>> frames;
    if (count == 0) return frames;
    const uint64_t last = uint64_t{first} + count - 1;
    for (const Segment& s : doc.Segments()) {
        if (s.index != index || s.firstEntry > last || s.lastEntry < first) continue;
        const uint32_t from = std::max(first, s.firstEntry) - s.firstEntry + s.documentFirst;
        const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(last, s.lastEntry) - s.firstEntry) + s.documentFirst;
        frames.emplace_back(from, to);
    }
    return frames;
}

WaveformPeaks::WaveformPeaks(UserInterface& ui, PeaksArrived onArrived, PeaksOptions options)
    : onArrived_(std::move(onArrived)), options_(std::move(options)), mailbox_(ui) {}

WaveformPeaks::~WaveformPeaks() {
    Stop();
    mailbox_.Close();
}

void WaveformPeaks::Start(const AudioDocument& doc) {
    // The document changed, and the tree and the pending arrivals refer to its old frames, so both
    // are dropped first.
    columns_.Invalidate();
    unrefreshed_.clear();
    // A run is in progress: only the latest document is kept, and WorkerDone starts again from it.
    if (worker_.joinable()) {
        rescan_ = &doc;
        return;
    }
    rescan_ = nullptr;
    std::vector<const FrameIndex*> work;
    for (const Segment& s : doc.Segments()) {
        // Null indexes are skipped, and so are files already measured, being measured or failed.
        // FrameIndexRef keeps the index alive for the worker.
        if (!s.index || sources_.count(s.index)) continue;
        Source& source = sources_[s.index];
        source.index = FrameIndexRef(s.index);
        work.push_back(s.index);
    }
    if (work.empty()) return;
    worker_ = std::jthread([this, work = std::move(work)](std::stop_token stop) { Run(work, stop); });
}

void WaveformPeaks::Stop() {
    rescan_ = nullptr;
    if (!worker_.joinable()) return;
    worker_.request_stop();  // cancels the measuring at the next frame
    worker_.join();
    // Chunks still on their way belong to the cancelled run: they are
    // dropped, and what was not finished is measured again by the next
    // Start.
    mailbox_.DropPosted();
    // The worker is joined first, so nothing is posted after the drop. Unfinished files are
    // forgotten so that the count check in Start takes them up again.
    std::erase_if(sources_, [](const auto& kv) { return !kv.second.finished; });
    columns_.Invalidate();
    unrefreshed_.clear();
}

// On the worker thread: measure each file in turn, posting its figures.
void WaveformPeaks::Run(const std::vector<const FrameIndex*>& work, const std::stop_token& stop) {
    // Background work: the window's thread comes first for the processor.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    for (const FrameIndex* index : work) {
        if (stop.stop_requested()) break;
        // Each file gets this run's stop token and a callback that copies the chunk. The span does
        // not own its figures, and the posted task runs later on the other thread.
        PeaksOptions options = options_;
        options.cancel = stop;
        options.onChunk = [this, index](uint32_t first, std::span<const FramePeak> peaks) {
            mailbox_.Post([this, index, first, chunk = std::vector<FramePeak>(peaks.begin(), peaks.end())]() mutable {
                Arrived(index, first, std::move(chunk));
            });
        };
        std::vector<FramePeak> out;
        const Result<PeaksOrigin> result = LoadOrMeasurePeaks(*index, options, out);
        // Cancelling ends the run without marking the file finished. Any other failure still marks
        // it, so the file is not asked for again.
        if (!result && result.failure().kind == FailureKind::Cancelled) break;
        mailbox_.Post([this, index] { Finished(index); });
    }
    // Posted after every report of this run, whether it was cancelled or not.
    mailbox_.Post([this] { WorkerDone(); });
}

void WaveformPeaks::Arrived(const FrameIndex* index, uint32_t first, std::vector<FramePeak> peaks) {
    auto it = sources_.find(index);
    // A source that Stop forgot is dropped, and so is a chunk not starting at `arrived` (for
    // example, first 600 while 500 are known).
    if (it == sources_.end()) return;
    Source& s = it->second;
    // Chunks come in file order, each starting where the last one ended.
    if (first != s.arrived) return;
    s.peaks.insert(s.peaks.end(), peaks.begin(), peaks.end());
    s.arrived = static_cast<uint32_t>(s.peaks.size());
    // Noted only while the tree is built; ColumnFigures applies the notes before its next read.
    if (columns_.Built() && !peaks.empty()) unrefreshed_.push_back({index, first, static_cast<uint32_t>(peaks.size())});
    if (onArrived_) onArrived_(index, first, static_cast<uint32_t>(peaks.size()));
}

void WaveformPeaks::Finished(const FrameIndex* index) {
    auto it = sources_.find(index);
    if (it != sources_.end()) it->second.finished = true;
}

void WaveformPeaks::WorkerDone() {
    // The worker posted this as its last act, so the join only waits for it to return. After that,
    // Start sees no worker and takes up a document asked for meanwhile.
    if (worker_.joinable()) worker_.join();
    const AudioDocument* again = rescan_;
    if (again) Start(*again);
    if (onArrived_) onArrived_(nullptr, 0, 0);
}

std::optional<FramePeak> WaveformPeaks::FrameFigures(const AudioDocument& doc, uint32_t frame) const {
    const FrameEntry* e = doc.Frame(frame);
    if (!e) return std::nullopt;
    auto it = sources_.find(e->index);
    // Nothing for a frame out of range, a source never asked for, or an entry past what has
    // arrived.
    if (it == sources_.end() || e->entry >= it->second.arrived) return std::nullopt;
    return ScaledByFade(doc, frame, it->second.peaks[e->entry]);
}

std::optional<FramePeak> WaveformPeaks::ColumnFigures(const AudioDocument& doc, uint32_t first, uint32_t last) {
    const FrameFiguresOf figuresOf = [this, &doc](uint32_t frame) { return FrameFigures(doc, frame); };
    // Pending arrivals go into the tree first, at every place their entries stand in the document,
    // so the read below sees them.
    for (const Arrival& a : unrefreshed_)
        for (const auto& [from, to] : FramesOfEntries(doc, a.index, a.first, a.count))
            columns_.Refresh(from, to, figuresOf);
    unrefreshed_.clear();
    return columns_.Figures(doc.GetFrameCount(), first, last, figuresOf);
}

uint64_t WaveformPeaks::FramesArrived() const {
    uint64_t n = 0;
    for (const auto& [index, s] : sources_) n += s.arrived;
    return n;
}

}  // namespace miravel
