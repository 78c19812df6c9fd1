// A document that holds one stretch of another document's frames, so that
// a split writes each part through the one save path (temporary file,
// joint repair, tags, durable replacement), and the markers a cue sheet
// brings in.
#include <algorithm>

#include "document/audio_document.h"

namespace miravel {

void AudioDocument::ReplaceMarkers(std::vector<Marker> markers) {
    markers_ = std::move(markers);
    Changed(DocumentChange::MarkersChanged);
}

bool AudioDocument::TakePartOf(const AudioDocument& source, uint32_t first, uint32_t last) {
    if (frames_.Count() != 0 || first > last || last >= source.GetFrameCount()) return false;
    ClipboardBlock block;
    source.CopyFrames(block, first, last);
    if (!block.frames || block.frames->Count() != size_t{last} - first + 1) {
        ReleaseClipboardFrames(block);
        return false;
    }
    frames_ = std::move(*block.frames);
    block.frames.reset();
    frames_.Get(0)->cutEdge = 1;
    frames_.Get(frames_.LastIndex())->cutEdge = 1;
    form_ = source.form_;
    m_nFadeCurve = source.m_nFadeCurve;
    // The tags, and a RIFF file's other chunks, come from the source's file.
    m_strPath = source.m_strPath;
    markers_.clear();
    if (form_ == OutputForm::Riff) {
        for (Marker m : source.markers_) {
            if (m.position < first || m.position > last) continue;
            m.position -= first;
            markers_.push_back(m);
        }
    }
    RebuildSegments();
    Changed(DocumentChange::Loaded);
    return true;
}

}  // namespace miravel
