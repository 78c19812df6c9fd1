// A max tree over blocks of document frames for the waveform's columns.
#include "editor/column_peaks.h"

#include <algorithm>

namespace miravel {
namespace {

// The marker for figures not known: both values below 0, so any known frame's figures win in
// Larger, and Figures turns a result still below 0 into nothing.
constexpr FramePeak kNothing{-1.0f, -1.0f};

// Peak and RMS are maximised separately, so the result may take its peak from one frame and its
// RMS from another.
FramePeak Larger(const FramePeak& a, const FramePeak& b) {
    return {std::max(a.peak, b.peak), std::max(a.rms, b.rms)};
}

// A frame without figures reads as kNothing and so never raises a maximum.
FramePeak Read(uint32_t frame, const FrameFiguresOf& figuresOf) {
    const std::optional<FramePeak> f = figuresOf(frame);
    return f ? *f : kNothing;
}

}  // namespace

FramePeak ColumnPeaks::BlockFigures(uint32_t block, const FrameFiguresOf& figuresOf) const {
    FramePeak m = kNothing;
    // Block b covers frames b*16 .. b*16+15, cut at the document's end: with 40 frames, block 2
    // covers 32..39.
    const uint32_t first = block * kColumnPeaksBlock;
    const uint32_t end = std::min(frameCount_, first + kColumnPeaksBlock);
    for (uint32_t f = first; f < end; ++f) m = Larger(m, Read(f, figuresOf));
    return m;
}

void ColumnPeaks::Build(uint32_t frameCount, const FrameFiguresOf& figuresOf) {
    frameCount_ = frameCount;
    // Rounds up, in 64 bits so a count near the uint32 limit cannot wrap: 40 frames give 3 blocks.
    blocks_ = static_cast<uint32_t>((uint64_t{frameCount} + kColumnPeaksBlock - 1) / kColumnPeaksBlock);
    // Leaves sit at blocks_ .. 2*blocks_-1; node 0 stays unused.
    tree_.assign(size_t{2} * blocks_, kNothing);
    for (uint32_t b = 0; b < blocks_; ++b) tree_[blocks_ + b] = BlockFigures(b, figuresOf);
    // Walks from blocks_-1 down to 1, so both children of a node are set before the node itself.
    for (uint32_t n = blocks_; n-- > 1;) tree_[n] = Larger(tree_[2 * n], tree_[2 * n + 1]);
    built_ = true;
}

void ColumnPeaks::Refresh(uint32_t first, uint32_t last, const FrameFiguresOf& figuresOf) {
    if (!built_ || first > last || first >= frameCount_) return;
    last = std::min(last, frameCount_ - 1);
    // The leaf indices of the blocks holding `first` and `last`.
    const uint32_t lo = blocks_ + first / kColumnPeaksBlock;
    const uint32_t hi = blocks_ + last / kColumnPeaksBlock;
    for (uint32_t n = lo; n <= hi; ++n) tree_[n] = BlockFigures(n - blocks_, figuresOf);
    // Each block's ancestors up to the root, block after block: the last
    // pass through a node comes after every block below it is done.
    for (uint32_t n = lo; n <= hi; ++n)
        for (uint32_t p = n / 2; p >= 1; p /= 2) tree_[p] = Larger(tree_[2 * p], tree_[2 * p + 1]);
}

std::optional<FramePeak> ColumnPeaks::Figures(uint32_t frameCount, uint32_t first, uint32_t last,
                                              const FrameFiguresOf& figuresOf) {
    if (frameCount == 0 || first >= frameCount || first > last) return std::nullopt;
    last = std::min(last, frameCount - 1);
    FramePeak m = kNothing;
    uint32_t firstBlock = first / kColumnPeaksBlock;
    uint32_t lastBlock = last / kColumnPeaksBlock;
    if (firstBlock == lastBlock) {
        for (uint32_t f = first; f <= last; ++f) m = Larger(m, Read(f, figuresOf));
    } else {
        if (!built_ || frameCount_ != frameCount) Build(frameCount, figuresOf);
        // The ragged ends frame by frame, the whole blocks between from the tree.
        if (first % kColumnPeaksBlock != 0) {
            for (uint32_t f = first; f < (firstBlock + 1) * kColumnPeaksBlock; ++f) m = Larger(m, Read(f, figuresOf));
            ++firstBlock;
        }
        // With `last` the document's final frame, its short final block counts as whole and comes
        // from the tree.
        if (last % kColumnPeaksBlock != kColumnPeaksBlock - 1 && last != frameCount - 1) {
            for (uint32_t f = lastBlock * kColumnPeaksBlock; f <= last; ++f) m = Larger(m, Read(f, figuresOf));
            --lastBlock;
        }
        // Blocks firstBlock .. lastBlock (possibly none) as tree nodes.
        for (uint32_t l = blocks_ + firstBlock, r = blocks_ + lastBlock + 1; l < r; l /= 2, r /= 2) {
            if (l & 1) m = Larger(m, tree_[l++]);
            if (r & 1) m = Larger(m, tree_[--r]);
        }
    }
    if (m.peak < 0.0f) return std::nullopt;
    return m;
}

}  // namespace miravel
