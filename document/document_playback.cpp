// The document's side of playback: frame ranges become stretches of source
// files, delivered one segment at a time, repeated in loop mode; played
// buffers move the playhead of the first view.
#include <algorithm>

#include "document/audio_document.h"

namespace miravel {

bool AudioDocument::Play(uint32_t first, uint32_t last) { return StartPlay(0, first, last, 0, 0); }

bool AudioDocument::PlayAround(uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2) {
    return StartPlay(1, first1, last1, first2, last2);
}

// Play (mode 0, one range) and PlayAround (mode 1, two ranges).
bool AudioDocument::StartPlay(int mode, uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2) {
    const uint32_t count = GetFrameCount();
    if (count == 0 || segments_.empty()) return false;  // nothing to deliver: the engine is not started
    last1 = std::min(last1, count - 1);
    last2 = std::min(last2, count - 1);
    if (first1 > last1 || (mode == 1 && first2 > last2)) return false;
    m_playMode = mode;
    m_range1First = first1;
    m_range1Last = last1;
    m_range2First = first2;
    m_range2Last = last2;
    m_posStart = first1;
    m_posCount = m_posCountdown = static_cast<int32_t>(last1 - first1 + 1);
    PlayRange range;
    StartRange(first1, last1, range);
    range.firstFrameNo = static_cast<int32_t>(first1);
    m_nPlaying = 2;
    if (!BeginRun(range)) {
        m_nPlaying = 0;
        return false;
    }
    return m_nPlaying != 0;
}

void AudioDocument::StopPlay() {
    m_nPlaying = 0;
    Stop(true);
}

// The stretch of the segment holding `first`, up to `last` or the
// segment's end; the rest of the frame range follows with ContinueRange.
void AudioDocument::StartRange(uint32_t first, uint32_t last, PlayRange& range) {
    m_playRemaining = last - first + 1;
    size_t i = 0;
    while (i + 1 < segments_.size() && segments_[i].documentLast < first) ++i;
    m_playCursor = i + 1;
    const Segment& s = segments_[i];
    const uint32_t offset = first - s.documentFirst;
    range.sourceName = s.index->SourceName();
    range.start = s.index->BitOffsetAt(s.firstEntry + offset);
    range.readPosition = range.start;
    m_playRemaining += offset;
    EndRule(s, range);
}

bool AudioDocument::ContinueRange(PlayRange& range) {
    if (m_playCursor >= segments_.size()) {
        m_playRemaining = 0;
        return false;
    }
    const Segment& s = segments_[m_playCursor++];
    range.sourceName = s.index->SourceName();
    range.start = s.index->BitOffsetAt(s.firstEntry);
    range.readPosition = range.start;
    EndRule(s, range);
    return true;
}

void AudioDocument::EndRule(const Segment& s, PlayRange& range) {
    if (s.count >= m_playRemaining) {
        range.end = s.index->BitOffsetAt(s.firstEntry + m_playRemaining - 1);
        m_playRemaining = 0;
    } else {
        range.end = s.index->BitOffsetAt(s.lastEntry);
        m_playRemaining -= s.count;
    }
}

bool AudioDocument::GetNextRange(PlayRange& range) {
    range.firstFrameNo = -1;
    if (m_playRemaining > 0 && ContinueRange(range)) return true;
    if (m_playMode == 1) {
        m_playMode = 2;
        StartRange(m_range2First, m_range2Last, range);
        m_posStart = m_range2First;
        m_posCount = static_cast<int32_t>(m_range2Last - m_range2First + 1);
        range.firstFrameNo = static_cast<int32_t>(m_range2First);
        return true;
    }
    const PlaybackView* view = playbackView_.load();
    if (!view || !view->LoopMode() || m_nPlaying == 0) {
        m_nPlaying = 0;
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

void AudioDocument::FrameDone() {
    PlaybackView* view = playbackView_.load();
    if (--m_posCountdown != 0) {
        if (view) view->AdvancePlayhead();
    } else {
        if (view) view->JumpPlayhead(m_posStart);
        m_posCountdown = m_posCount;
    }
}

void AudioDocument::PlaybackEnded() {
    m_nPlaying = 0;
    if (PlaybackView* view = playbackView_.load()) view->OnPlayEnded();
}

}  // namespace miravel
