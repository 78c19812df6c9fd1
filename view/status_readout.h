// Where a document window reports what the bars above the documents show:
// the MPEG facts of the frame under the playhead (information bar) and the
// playhead time, the total time and the selection (time bar).  The view
// calls it; the main window's bars implement it.  -1 empties a field.
// Called on the user-interface thread only.
#pragma once

#include <cstdint>

namespace miravel {

class StatusReadout {
public:
    virtual ~StatusReadout() = default;

    // Information bar.  `mode`: channel mode code 0..3; `layerCode`: the
    // layer bits of the frame header (1 = Layer III).
    virtual void SetMode(int mode) = 0;
    virtual void SetBitrate(int kbps) = 0;
    virtual void SetSampleRate(int64_t hertz) = 0;
    virtual void SetLayer(int layerCode) = 0;

    // Time bar, in milliseconds.
    virtual void SetPosition(int32_t ms) = 0;
    virtual void SetTotal(int32_t ms) = 0;
    virtual void SetSelStart(int32_t ms) = 0;
    virtual void SetSelLength(int32_t ms) = 0;
};

}  // namespace miravel
