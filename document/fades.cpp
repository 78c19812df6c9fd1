// Fades: gains between 0.0 and 1.0 on frame entries, and the levels that
// playback and export derive from them (unfaded level x gain, truncated).
// One level step is one global-gain step of the frame: 2^(1/4) in
// amplitude.
#include <algorithm>
#include <atomic>
#include <cmath>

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

// Changes the gains of one fade; true when any frame was faded.  The
// callers end in the change funnel.
bool AudioDocument::Fade(uint32_t s, uint32_t e, bool fadeIn) {
    if (s == e || !ClampRange(s, e) || s == e) return false;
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
    if (Fade(s, e, true)) Changed(DocumentChange::Faded);
}

void AudioDocument::FadeOut(uint32_t s, uint32_t e) {
    if (Fade(s, e, false)) Changed(DocumentChange::Faded);
}

void AudioDocument::SetFadeCurve(int curve) {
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
    const bool faded = Fade(a, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} + in, b)), true);
    if (Fade(out > uint64_t{b} - a ? a : static_cast<uint32_t>(b - out), b, false) || faded)
        Changed(DocumentChange::Faded);
}

void AudioDocument::FadeDelete(uint32_t a, uint32_t b) {
    if (!ClampRange(a, b)) return;
    for (uint32_t i = a; i <= b; ++i) SetGain(*frames_.Get(i), 1.0f);
    Changed(DocumentChange::Faded);
}

void AudioDocument::GainDown(uint32_t a, uint32_t b) {
    if (!ClampRange(a, b)) return;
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
    const float depth = FadeDepth();
    for (uint32_t i = a; i <= b; ++i) {
        FrameEntry& f = *frames_.Get(i);
        const float g = f.gain + depth;
        SetGain(f, g > 1.0f ? 1.0f : g);
    }
    Changed(DocumentChange::Faded);
}

}  // namespace miravel
