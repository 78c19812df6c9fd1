// The figures of a waveform column that covers several document frames:
// the largest peak and the largest RMS of every frame in it, so that one
// loud frame among quiet ones shows in its column at any zoom and any
// scroll position, instead of whichever frame happens to start the column.
//
// A paint must not cost a read of every frame a column covers (zoomed fully
// out, one column covers thousands).  ColumnPeaks keeps the maxima of
// blocks of kColumnPeaksBlock consecutive frames in a binary max tree, so
// that a column of any width costs at most 2 * (kColumnPeaksBlock - 1)
// frame reads at its ragged ends plus two tree nodes per tree level
// (2 log2 of the block count): a paint stays bounded by its number of
// columns.  The tree holds two figures per block, an eighth of the
// frames' own figures.  A column that fits inside one block is read frame
// by frame and never builds the tree, so a view zoomed in costs nothing
// more.
//
// The figures are a document frame's as a save makes them sound (scaled by
// its fade gain), so the tree goes stale whenever the document changes:
// its owner calls Invalidate after every change (edits move frames; fades
// and level steps scale a frame's figures by 2^(-steps/4)), and the next
// read rebuilds it from all frames, once.  Figures that arrive later for
// some frames are taken in by Refresh at the cost of those frames and
// their ancestors in the tree.  A frame count other than the one the tree
// was built for rebuilds it too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "peaks/frame_peaks.h"

namespace miravel {

// Frames per leaf of the tree.
inline constexpr uint32_t kColumnPeaksBlock = 16;

// A document frame's figures; nothing while they are not known.
using FrameFiguresOf = std::function<std::optional<FramePeak>(uint32_t frame)>;

class ColumnPeaks {
public:
    // The largest peak and the largest RMS over the frames first .. last
    // (inclusive, of a document of `frameCount` frames) whose figures are
    // known; nothing when none is.  `last` is cut to the document's end.
    std::optional<FramePeak> Figures(uint32_t frameCount, uint32_t first, uint32_t last,
                                     const FrameFiguresOf& figuresOf);
    // The document changed: the next read that needs the tree rebuilds it.
    void Invalidate() { built_ = false; }
    bool Built() const { return built_; }
    // Frames first .. last have figures now (or new ones); nothing happens
    // while the tree is not built, as the next build reads them anyway.
    void Refresh(uint32_t first, uint32_t last, const FrameFiguresOf& figuresOf);

private:
    void Build(uint32_t frameCount, const FrameFiguresOf& figuresOf);
    FramePeak BlockFigures(uint32_t block, const FrameFiguresOf& figuresOf) const;

    bool built_ = false;
    uint32_t frameCount_ = 0;
    uint32_t blocks_ = 0;
    // tree_[blocks_ + b] is block b's maxima, tree_[n] the larger of
    // tree_[2n] and tree_[2n + 1]; a peak below 0 marks nothing known.
    std::vector<FramePeak> tree_;
};

}  // namespace miravel
