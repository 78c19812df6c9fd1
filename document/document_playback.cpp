/*
 * Turns the document's frame ranges into stretches of its source files for the playback engine,
 * and passes the engine's callbacks on to the view. StartPlay records the ranges and hands the
 * first stretch to the engine through BeginRun. The engine then asks for each further stretch
 * through GetNextRange: first the rest of the current range, then the second range in PlayAround
 * mode, then the first range again while the view asks for loop mode. FrameDone counts played
 * buffers to move or jump the playhead.
 */
#include "document/document_playback.h"

#include <algorithm>
#include <utility>

#include "document/audio_document.h"
#include "resources/user_interface.h"

namespace miravel {

DocumentPlayback::DocumentPlayback(const AudioDocument& document, UserInterface& ui, const SettingsStore* settings)
    : document_(document), ui_(ui), notices_(ui), engine_(*this, settings) {}

// The engine first: no callback may reach a document being torn down.
// Then no notice still on its way reaches the view.
DocumentPlayback::~DocumentPlayback() {
    engine_.ShutdownPlayback();
    notices_.Close();
}

template <typename Notice>
void DocumentPlayback::Notify(Notice notice) {
    notices_.Post([this, notice] {
        if (PlaybackView* view = view_.load()) notice(*view);
    });
}

bool DocumentPlayback::Play(uint32_t first, uint32_t last) { return StartPlay(0, first, last, 0, 0); }

bool DocumentPlayback::PlayAround(uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2) {
    return StartPlay(1, first1, last1, first2, last2);
}

// Play (mode 0, one range) and PlayAround (mode 1, two ranges).
bool DocumentPlayback::StartPlay(int mode, uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2) {
    const uint32_t count = document_.GetFrameCount();
    if (count == 0 || document_.Segments().empty()) return false;  // nothing to deliver: the engine is not started
    // Clamps each range end to the last frame (count is nonzero here): with 100 frames, last 500
    // becomes 99.
    last1 = std::min(last1, count - 1);
    last2 = std::min(last2, count - 1);
    if (first1 > last1 || (mode == 1 && first2 > last2)) return false;
    m_playMode = mode;
    m_range1First = first1;
    m_range1Last = last1;
    m_range2First = first2;
    m_range2Last = last2;
    m_posStart = first1;
    // One buffer per frame: for frames 10..19 the countdown starts at 10, and the tenth buffer
    // jumps the playhead back to 10.
    m_posCount = m_posCountdown = static_cast<int32_t>(last1 - first1 + 1);
    PlayRange range;
    StartRange(first1, last1, range);
    range.firstFrameNo = static_cast<int32_t>(first1);
    // Set before BeginRun because the engine may finish or fail during the start and clear it; the
    // return value below then reports that.
    playing_ = 2;
    if (!engine_.BeginRun(range)) {
        playing_ = 0;
        return false;
    }
    return playing_ != 0;
}

void DocumentPlayback::Stop() {
    playing_ = 0;
    engine_.Stop(true);
}

void DocumentPlayback::StartRange(uint32_t first, uint32_t last, PlayRange& range) {
    walk_ = SegmentWalker(document_.Segments(), first, last);
    ContinueRange(range);
}

bool DocumentPlayback::ContinueRange(PlayRange& range) {
    std::optional<FileStretch> stretch = walk_.Next();
    if (!stretch) return false;
    // Overwrites only the FileStretch base of the range, so any firstFrameNo already set stays as
    // it was.
    static_cast<FileStretch&>(range) = std::move(*stretch);
    return true;
}

bool DocumentPlayback::GetNextRange(PlayRange& range) {
    const bool more = NextRangeOf(range);
    if (more && rangeObserver_) rangeObserver_(range);
    return more;
}

bool DocumentPlayback::NextRangeOf(PlayRange& range) {
    // -1 marks a stretch that continues the current range; only a newly started range carries its
    // first frame number.
    range.firstFrameNo = -1;
    if (ContinueRange(range)) return true;
    if (m_playMode == 1) {
        // Mode 2 keeps the second range from being started again when its stretches run out.
        m_playMode = 2;
        StartRange(m_range2First, m_range2Last, range);
        m_posStart = m_range2First;
        m_posCount = static_cast<int32_t>(m_range2Last - m_range2First + 1);
        range.firstFrameNo = static_cast<int32_t>(m_range2First);
        return true;
    }
    const PlaybackView* view = view_.load();
    // A cleared playing_ means Stop was called, so the play does not loop even in loop mode.
    if (!view || !view->LoopMode() || playing_ == 0) {
        playing_ = 0;
        return false;
    }
    // Loop: the play starts again from its first range.
    if (m_playMode == 2) m_playMode = 1;
    StartRange(m_range1First, m_range1Last, range);
    range.firstFrameNo = static_cast<int32_t>(m_range1First);
    m_posStart = m_range1First;
    m_posCount = static_cast<int32_t>(m_range1Last - m_range1First + 1);
    return true;
}

uint16_t DocumentPlayback::GetFrameGain(uint32_t frameNo) const { return document_.GetFrameGain(frameNo); }

void DocumentPlayback::FrameDone() {
    // When the countdown reaches zero, the playhead jumps back to m_posStart and counting starts
    // over from m_posCount.
    if (--m_posCountdown != 0) {
        Notify([](PlaybackView& view) { view.AdvancePlayhead(); });
    } else {
        Notify([frame = m_posStart](PlaybackView& view) { view.JumpPlayhead(frame); });
        m_posCountdown = m_posCount;
    }
}

void DocumentPlayback::PlaybackEnded() {
    playing_ = 0;
    Notify([](PlaybackView& view) { view.OnPlayEnded(); });
}

// A device that could not be opened is shown in a box whose text is the
// sound system's; every other failure as a warning naming its file.
void DocumentPlayback::PlaybackFailed(Failure failure) {
    UserInterface& ui = ui_;
    ui_.RunOnUiThread([&ui, failure = std::move(failure)] {
        if (failure.kind == FailureKind::Device)
            ui.ShowMessageBox(failure.message, failure.reason, MessageIcon::Error);
        else
            TellUser(ui, failure, MessageIcon::Warning);
    });
}

}  // namespace miravel
