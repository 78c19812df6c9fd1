// Fades: gains between 0.0 and 1.0 on frame entries, and the levels that
// playback and export derive from them (unfaded level x gain, truncated).
// One level step is one global-gain step of the frame: 2^(1/4) in
// amplitude.  Every fade, fade delete and level step first keeps the gains
// and levels of the frames it is about to change as one step of the
// history, and every change of the curve the curve before it, so that undo
// puts back exactly what was there.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "settings/settings_store.h"
#include "document/audio_document.h"
#include "document/wait_cursor.h"

namespace miravel {

float FadeCurveValue(int curve, float x) {
    const double v = x;
    double y;
    switch (curve) {
        case 1: y = 1.0 - std::pow(1.0 - v, 5); break;
        case 2: y = 1.0 - std::pow(1.0 - v, 3); break;
        case 3: y = std::pow(v, 5); break;
        default: y = v; break;
    }
    return static_cast<float>(y);
}

float AudioDocument::FadeDepth() const {
    const int32_t percent =
        settings_ ? settings_->GetProfileInt(kSettingsSection, kFadeDepthValue, kFadeDepthDefault) : kFadeDepthDefault;
    return static_cast<float>(percent) * 0.01f;
}

// Fades are allowed while the document plays: the playback worker reads the
// level as it decodes, so the level is stored as one atomic value.
void AudioDocument::SetGain(FrameEntry& f, float gain) {
    f.gain = gain;
    std::atomic_ref<int16_t>(f.level).store(static_cast<int16_t>(static_cast<float>(f.index->LevelAt(f.entry)) * gain),
                                           std::memory_order_relaxed);
}

// Limits a..b to the table; false when nothing of it lies in the table.
bool AudioDocument::ClampRange(uint32_t& a, uint32_t& b) const {
    const uint32_t n = GetFrameCount();
    if (n == 0 || a > b || a >= n) return false;
    b = std::min(b, n - 1);
    return true;
}

// Limits the frames of a fade over s..e to the table; false when it fades
// nothing (a single frame, or nothing of it in the table).
bool AudioDocument::FadeBounds(uint32_t& s, uint32_t& e) const {
    return s != e && ClampRange(s, e) && s != e;
}

// Keeps the gains and levels of frames a..b (inside the table) as a new
// step of the history.  When memory for it runs out, the history is
// emptied instead: a step missing from it would leave the steps before it
// putting back gains of another time.
void AudioDocument::PushLevelStep(uint32_t a, uint32_t b) {
    const uint32_t n = b - a + 1;
    std::unique_ptr<GainAndLevel[]> levels(new (std::nothrow) GainAndLevel[n]);
    if (!levels) {
        ClearUndo();
        return;
    }
    for (uint32_t k = 0; k < n; ++k) {
        const FrameEntry& f = *frames_.Get(a + k);
        levels[k] = {f.gain, f.level};
    }
    PushUndo(UndoKind::Levels, a, n).levels = std::move(levels);
}

// Changes the gains of one fade; true when any frame was faded.  The
// callers keep the step and end in the change funnel.
bool AudioDocument::Fade(uint32_t s, uint32_t e, bool fadeIn) {
    if (!FadeBounds(s, e)) return false;
    const float depth = FadeDepth();
    WaitCursor wait(ui_);
    for (uint32_t i = s; i <= e; ++i) {
        FrameEntry& f = *frames_.Get(i);
        const float x = static_cast<float>(i - s) / static_cast<float>(e - s);
        const float y = FadeCurveValue(m_nFadeCurve, x);
        const float r = (fadeIn ? 1.0f - y : y) * depth;
        SetGain(f, r < f.gain ? f.gain - r : 0.0f);
    }
    return true;
}

void AudioDocument::FadeIn(uint32_t s, uint32_t e) {
    if (!FadeBounds(s, e)) return;
    PushLevelStep(s, e);
    if (Fade(s, e, true)) Changed(DocumentChange::Faded);
}

void AudioDocument::FadeOut(uint32_t s, uint32_t e) {
    if (!FadeBounds(s, e)) return;
    PushLevelStep(s, e);
    if (Fade(s, e, false)) Changed(DocumentChange::Faded);
}

void AudioDocument::SetFadeCurve(int curve) {
    if (curve != m_nFadeCurve) {
        PushUndo(UndoKind::Curve, 0, 0).curve = m_nFadeCurve;
    }
    m_nFadeCurve = curve;
    Changed(DocumentChange::CurveChanged);
}

void AudioDocument::FadeAuto(uint32_t a, uint32_t b) {
    if (!ClampRange(a, b)) return;
    WaitCursor wait(ui_);
    const int32_t leadIn = settings_ ? settings_->GetProfileInt(kSettingsSection, kLeadInValue, kLeadInDefault)
                                     : kLeadInDefault;
    const int32_t leadOut = settings_ ? settings_->GetProfileInt(kSettingsSection, kLeadOutValue, kLeadOutDefault)
                                      : kLeadOutDefault;
    // Lead values are taken as stored; a negative one counts as 0.
    const uint64_t in = static_cast<uint64_t>(std::max(leadIn, 0));
    const uint64_t out = static_cast<uint64_t>(std::max(leadOut, 0));
    uint32_t inStart = a, inEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} + in, b));
    uint32_t outStart = out > uint64_t{b} - a ? a : static_cast<uint32_t>(b - out), outEnd = b;
    const bool fadesIn = FadeBounds(inStart, inEnd), fadesOut = FadeBounds(outStart, outEnd);
    if (!fadesIn && !fadesOut) return;
    // One step over both fades.
    PushLevelStep(fadesIn ? inStart : outStart, fadesOut ? outEnd : inEnd);
    const bool faded = Fade(inStart, inEnd, true);
    if (Fade(outStart, outEnd, false) || faded) Changed(DocumentChange::Faded);
}

void AudioDocument::FadeDelete(uint32_t a, uint32_t b) {
    if (!ClampRange(a, b)) return;
    PushLevelStep(a, b);
    for (uint32_t i = a; i <= b; ++i) SetGain(*frames_.Get(i), 1.0f);
    Changed(DocumentChange::Faded);
}

void AudioDocument::GainDown(uint32_t a, uint32_t b) {
    if (!ClampRange(a, b)) return;
    PushLevelStep(a, b);
    const float depth = FadeDepth();
    for (uint32_t i = a; i <= b; ++i) {
        FrameEntry& f = *frames_.Get(i);
        const float g = f.gain - depth;
        SetGain(f, g < 0.0f ? 0.0f : g);
    }
    Changed(DocumentChange::Faded);
}

void AudioDocument::GainUp(uint32_t a, uint32_t b) {
    if (!ClampRange(a, b)) return;
    PushLevelStep(a, b);
    const float depth = FadeDepth();
    for (uint32_t i = a; i <= b; ++i) {
        FrameEntry& f = *frames_.Get(i);
        const float g = f.gain + depth;
        SetGain(f, g > 1.0f ? 1.0f : g);
    }
    Changed(DocumentChange::Faded);
}

}  // namespace miravel
