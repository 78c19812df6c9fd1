// The decoded waveform of a document: the peak and RMS of every frame's
// source frame, measured on a worker thread per document window (or read
// from the per-user cache, peaks/source_peaks.h), and each document frame's
// figures as its fade gain will make them sound on save.
//
// Threads.  Everything here runs on the user-interface thread except the
// worker, which reads the source files and the frame indexes (read-only;
// the store keeps them alive) and hands each chunk of figures to the
// user-interface thread through a mailbox (resources/ui_mailbox.h).  A
// chunk that arrives after its WaveformPeaks is gone, or after the run
// that measured it was stopped, is dropped.  Stop, and the destructor,
// ask the worker to stop (its stop token, which cancels the measuring at
// the next frame) and join it.
//
// Painting reads one set of figures per column (ColumnFigures): the
// largest peak and the largest RMS of all the frames the column covers,
// fades included, so that no frame's loudness is lost between columns at
// any zoom or scroll position.  A max tree over the document's frames
// (editor/column_peaks.h) keeps a paint's cost bounded by its number of
// columns however far the view is zoomed out.  Start is called after every
// change to the document (the window's views do so on each update), and
// forgets the tree, which the next zoomed-out paint rebuilds once; arriving
// figures update only the frames they belong to.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "editor/column_peaks.h"
#include "peaks/frame_peaks.h"
#include "peaks/source_peaks.h"
#include "resources/ui_mailbox.h"
#include "stream/frame_index.h"

namespace miravel {

class AudioDocument;
class UserInterface;

// Whether figures of source entries first .. first + count - 1 of `index`
// belong to a document frame in firstFrame .. lastFrame (what a window
// shows): only then does their arrival change the picture.
bool ArrivalShows(const AudioDocument& doc, uint32_t firstFrame, uint32_t lastFrame, const FrameIndex* index,
                  uint32_t first, uint32_t count);

// The document frames, as ranges first .. last in document order, whose
// source frames are entries first .. first + count - 1 of `index`: every
// place they stand in the document (a pasted copy too).
std::vector<std::pair<uint32_t, uint32_t>> FramesOfEntries(const AudioDocument& doc, const FrameIndex* index,
                                                           uint32_t first, uint32_t count);

// Figures of source entries first .. first + count - 1 of `index` arrived.
using PeaksArrived = std::function<void(const FrameIndex* index, uint32_t first, uint32_t count)>;

class WaveformPeaks {
public:
    // `onArrived` runs on the user-interface thread whenever figures
    // arrived (the window repaints what they show), and once with count 0
    // when the worker is done.  `options` are the defaults of every
    // measuring (decoder, cache); their cancel token and chunk callback
    // are this object's own.
    WaveformPeaks(UserInterface& ui, PeaksArrived onArrived, PeaksOptions options = {});
    ~WaveformPeaks();
    WaveformPeaks(const WaveformPeaks&) = delete;
    WaveformPeaks& operator=(const WaveformPeaks&) = delete;

    // Measures, in the background, every source file the document's frames
    // come from whose figures are not known or on their way; returns at
    // once.  Called again while the worker runs, it takes up the new files
    // once the worker is done.  To be called after every change to the
    // document: the columns' figures are taken afresh from the frames.
    void Start(const AudioDocument& doc);
    // Cancels the worker and waits for it.
    void Stop();

    // Document frame `frame`'s figures, scaled by its fade gain; nothing
    // while its source frame has not been measured.
    std::optional<FramePeak> FrameFigures(const AudioDocument& doc, uint32_t frame) const;
    // The figures of a column covering document frames first .. last: the
    // largest peak and the largest RMS among those measured, fades
    // included; nothing while none is.  Costs a bounded number of reads
    // however many frames the column covers.
    std::optional<FramePeak> ColumnFigures(const AudioDocument& doc, uint32_t first, uint32_t last);
    // Every source file asked for is measured (or failed) and the worker is idle.
    bool Complete() const { return !worker_.joinable() && !rescan_; }
    // Frames measured so far, over all source files.
    uint64_t FramesArrived() const;

private:
    struct Source {
        FrameIndexRef index;  // held: the worker reads it
        std::vector<FramePeak> peaks;
        uint32_t arrived = 0;  // peaks[0 .. arrived) are known
        bool finished = false;
    };
    // Source entries first .. first + count - 1 of `index` arrived since
    // the columns' tree was last brought up to date.
    struct Arrival {
        const FrameIndex* index;
        uint32_t first;
        uint32_t count;
    };

    void Run(const std::vector<const FrameIndex*>& work, const std::stop_token& stop);
    void Arrived(const FrameIndex* index, uint32_t first, std::vector<FramePeak> peaks);
    void Finished(const FrameIndex* index);
    void WorkerDone();

    PeaksArrived onArrived_;
    PeaksOptions options_;
    std::map<const FrameIndex*, Source> sources_;
    UiMailbox mailbox_;  // the worker's reports
    std::jthread worker_;  // after the mailbox it posts to
    const AudioDocument* rescan_ = nullptr;  // Start asked for while the worker ran
    ColumnPeaks columns_;
    std::vector<Arrival> unrefreshed_;
};

}  // namespace miravel
