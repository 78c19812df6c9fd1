// Long random runs of edits on two documents, checked after every step
// against a plain model of what the documents should hold.
//
// Two hand-built source files (a raw one of unprotected frames, and a RIFF
// WAVE one of CRC-protected frames with an index chunk and markers) are
// opened into two documents that share one clipboard.  Each step picks a
// document and an action: copy, cut, paste, erase, crop, undo, redo, the
// fades and gain changes with changing settings and curves, a new marker, a save (raw
// or RIFF; to a new file, over the document's own file, over the other
// document's file or over a source file; sometimes declining the marker
// question), or closing the document and opening a file again.
//
// The model is deliberately plain: per document a list of items (record,
// frame number in that record, gain, cut edge), the markers (position and
// number), at most 15 undo steps (the items an edit removed, or where and
// how many it inserted, plus the marker list before it; for a fade or a gain
// change the gains of every item before it; for a curve choice the curve
// before it), the steps undone to redo (each the step that reverts the
// undo: removed items come back as an insertion, an insertion goes as
// removed items, gains and curve trade places with the document's) and the
// clipboard's items.  A new step empties the steps to redo.  A record stands for one frame index: a file as it was loaded, or
// a file as a save wrote it, with the bytes and level of each of its frames.
//
// After every step: the frame table entry by entry (record, entry, unfaded
// level, gain, level = unfaded x gain truncated, cut edge, display word),
// the segment list rebuilt here from the table, markers, undo and redo
// depths, the fade curve, the
// modified flag, path and output form, the clipboard, the messages and
// questions shown, the wait cursor and progress window, and for every
// record whether its FrameIndex is alive exactly while something (a table,
// an undo step, the clipboard) holds one of its frames.  After every save:
// the written file byte for byte (unfaded frames as they were; faded frames
// with every globalGain shifted so the largest equals the entry's level and
// the CRC renewed, both computed here from the frame layout), its index
// chunk and markers, and the index the document adopted.
//
// Liveness is counted, not left to LeakSanitizer: the registry of live
// frame indexes keeps a leaked index reachable, so LSan would never report
// it.  Each record keeps a descriptor of the file it was made from, and
// FrameIndex::ForEachNaming on /proc/self/fd/N counts the live indexes that
// read that file (same device and inode), also after a save replaced the
// file and the index was pointed at a descriptor of the old contents.
//
// MIRAVEL_RANDOM_EDIT_SEED and MIRAVEL_RANDOM_EDIT_STEPS override the fixed
// seed and the number of steps for exploring further runs by hand;
// MIRAVEL_RANDOM_EDIT_TRACE prints every step.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "document/audio_document.h"
#include "tests/roundtrip/roundtrip_support.h"
#include "tests/support/recording_ui.h"
#include "tests/support/riff_builder.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::RecordingUserInterface;

constexpr uint32_t kDefaultSeed = 0x5EED2024u;
constexpr size_t kUndoSteps = 15;  // the document keeps the newest fifteen
constexpr int kDefaultSteps = 5000;
constexpr size_t kFrameBytes = 417;  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, no padding
constexpr size_t kSideInfoBits = 256;  // MPEG-1, two channels

// ---- Frames, built and rewritten here ---------------------------------------

struct FrameData {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    uint16_t level = 0;
};
using FrameList = std::vector<FrameData>;

unsigned GetBitsAt(const std::vector<uint8_t>& b, size_t at, unsigned n) {
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 1) | ((b[(at + i) / 8] >> (7 - (at + i) % 8)) & 1u);
    return v;
}

void PutBitsAt(std::vector<uint8_t>& b, size_t at, unsigned n, unsigned v) {
    for (unsigned i = 0; i < n; ++i) {
        const size_t bit = at + i;
        const auto mask = static_cast<uint8_t>(0x80u >> (bit % 8));
        if ((v >> (n - 1 - i)) & 1u)
            b[bit / 8] = static_cast<uint8_t>(b[bit / 8] | mask);
        else
            b[bit / 8] = static_cast<uint8_t>(b[bit / 8] & ~mask);
    }
}

bool IsProtected(const std::vector<uint8_t>& frame) { return (frame[1] & 1u) == 0; }

// First bit of the globalGain of granule/channel `slot` (gr * 2 + ch) in a
// two-channel MPEG-1 frame: header, CRC, mainDataBegin (9), private bits (3)
// and scfsi (2 x 4), then 59 bits per granule and channel of which the gain
// is preceded by part2_3Length (12) and bigValues (9).
size_t GainBit(bool protect, int slot) { return 32 + (protect ? 16 : 0) + 20 + static_cast<size_t>(slot) * 59 + 21; }

unsigned LevelOf(const std::vector<uint8_t>& frame) {
    unsigned level = 0;
    for (int slot = 0; slot < 4; ++slot) level = std::max(level, GetBitsAt(frame, GainBit(IsProtected(frame), slot), 8));
    return level;
}

// The frame as a save writes it for `target`: every globalGain shifted by
// the same amount (stopping at 0) so the largest equals `target`, and the
// CRC of a protected frame computed again over header and side information.
std::vector<uint8_t> Rewritten(const std::vector<uint8_t>& in, unsigned target) {
    std::vector<uint8_t> out = in;
    const bool protect = IsProtected(in);
    const unsigned level = LevelOf(in);
    if (target == level) return out;
    for (int slot = 0; slot < 4; ++slot) {
        const size_t at = GainBit(protect, slot);
        const unsigned g = GetBitsAt(out, at, 8);
        PutBitsAt(out, at, 8, target >= level ? std::min(g + (target - level), 255u) : (g > level - target ? g - (level - target) : 0u));
    }
    if (protect) {
        test::BitWriter w;
        for (uint8_t b : out) w.Put(b, 8);
        const uint16_t crc = test::ReferenceCrc(w, 48, kSideInfoBits);
        out[4] = static_cast<uint8_t>(crc >> 8);
        out[5] = static_cast<uint8_t>(crc & 0xFF);
    }
    return out;
}

// Frame `i` of source `origin`: its own level, four globalGains of which
// the largest sits in a changing slot, and main data that names the frame.
FrameData MakeFrame(int origin, int i, bool protect) {
    test::TestFrame f;
    f.protect = protect;
    const int level = (i * 37 + origin * 101 + 11) % 256;
    const int others[3] = {level - 20, level - 3, level - 41};
    const int top = (i + origin) % 4;
    int k = 0;
    for (int slot = 0; slot < 4; ++slot)
        f.gains[slot / 2][slot % 2] = slot == top ? level : std::max(others[k++], 0);
    f.fill = static_cast<uint8_t>((i * 7 + origin * 13) % 0xD0);
    std::vector<uint8_t> bytes = test::BuildFrame(f);
    bytes[60] = static_cast<uint8_t>(origin);
    bytes[61] = static_cast<uint8_t>(i / 128);  // bytes below 0x80: no false sync
    bytes[62] = static_cast<uint8_t>(i % 128);
    return {std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), static_cast<uint16_t>(level)};
}

std::vector<uint8_t> Concat(const FrameList& frames) {
    std::vector<uint8_t> out;
    for (const FrameData& f : frames) test::Append(out, *f.bytes);
    return out;
}

// ---- The model -----------------------------------------------------------------

struct ModelMarker {
    uint32_t position = 0;
    int16_t number = 0;
    bool operator==(const ModelMarker&) const = default;
};

struct Item {
    int record = 0;
    uint32_t entry = 0;
    double gain = 1.0;
    bool cut = false;
};

struct UndoStep {
    bool removed = true;  // else: inserted (for a step that moves frames)
    bool gainsStep = false;  // a fade or gain change: `gains` of every item
    bool curveStep = false;  // a curve choice: `curve`
    uint32_t first = 0;
    uint32_t count = 0;
    std::vector<Item> items;  // removed: the items taken out
    std::vector<ModelMarker> markers;
    std::vector<double> gains;
    int curve = 0;
};

struct ModelDoc {
    std::vector<Item> items;
    std::vector<ModelMarker> markers;
    std::deque<UndoStep> undo;  // newest first
    std::deque<UndoStep> redo;  // newest first
    bool modified = false;
    std::string path;
    bool raw = true;
    int curve = 0;
};

// One frame index: a file as loaded, or as a save wrote it.
struct Record {
    FrameList frames;
    FrameIndex* index = nullptr;
    int fd = -1;  // the file it was made from, for counting live indexes
    dev_t dev = 0;
    ino_t ino = 0;
    std::string origin;
};

// What a path holds now.
struct StoredFile {
    FrameList frames;
    bool riffIndexed = false;
    uint64_t firstFrameByte = 0;
    std::vector<ModelMarker> markers;
};

struct Slot {
    RecordingUserInterface ui;
    std::unique_ptr<AudioDocument> doc;
    ModelDoc m;
    std::vector<RecordingUserInterface::Message> expectedMessages;
    std::vector<RecordingUserInterface::Message> expectedQuestions;
};

double CurveValue(int curve, double x) {
    switch (curve) {
        case 1: return 1.0 - std::pow(1.0 - x, 5);
        case 2: return 1.0 - std::pow(1.0 - x, 3);
        case 3: return std::pow(x, 5);
        default: return x;
    }
}

int CountOpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1;  // the directory stream itself
}

int LiveIndexesReading(int fd) {
    int n = 0;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    FrameIndex::ForEachNaming(name.c_str(), [&](FrameIndex&) { ++n; });
    return n;
}

class RandomRun {
public:
    RandomRun(uint32_t seed, const std::string& dir) : rng_(seed), dir_(dir) {
        settingsStore_ = std::make_unique<SettingsStore>(dir_ + "/settings.ini");
        SetSettings(2, 20, 20);
    }

    ~RandomRun() {
        for (Record& r : records_)
            if (r.fd >= 0) ::close(r.fd);
    }

    // Writes the two source files and opens them.
    void Start() {
        const std::string a = dir_ + "/a.mp3", b = dir_ + "/b.wav";
        StoredFile fa, fb;
        for (int i = 0; i < 420; ++i) fa.frames.push_back(MakeFrame(1, i, false));
        for (int i = 0; i < 28; ++i) fb.frames.push_back(MakeFrame(2, i, true));
        roundtrip::WriteAll(a, Concat(fa.frames));
        // RIFF WAVE: 'fmt ' (40 bytes, tag 0x0050, layer word 4, MPEG-1 flag),
        // then 'data' whose payload starts at byte 68, 'syn1' and 'mark'.
        std::vector<uint8_t> records, marks;
        fb.firstFrameByte = 68;
        fb.riffIndexed = true;
        for (size_t i = 0; i < fb.frames.size(); ++i)
            test::PutBytes(records, test::IndexRecord((68 + i * kFrameBytes) * 8, fb.frames[i].level).data(), 24);
        for (const ModelMarker m : {ModelMarker{3, 900}, ModelMarker{20, 901}}) {
            fb.markers.push_back(m);
            const std::vector<uint8_t> r = test::MarkerRecord(m.position, PlainMarker, static_cast<uint16_t>(m.number), "source marker");
            test::PutBytes(marks, r.data(), r.size());
        }
        const std::vector<uint8_t> riff = test::BuildRiff(
            "WAVE", {{"fmt ", test::FormatChunk(0x50, 4, 0x10, 40)}, {"data", Concat(fb.frames)}, {"syn1", records}, {"mark", marks}});
        ASSERT_EQ(riff[68], 0xFF);
        roundtrip::WriteAll(b, riff);
        files_[a] = fa;
        files_[b] = fb;
        sources_ = {a, b};
        descriptorsBefore_ = CountOpenDescriptors();
        for (int s = 0; s < 2; ++s) Reopen(s, sources_[s]);
        ASSERT_TRUE(CheckAll()) << failure_;
    }

    // Runs `steps` random steps; stops at the first one that leaves the
    // document differing from the model.
    void Run(int steps) {
        for (step_ = 0; step_ < steps; ++step_) {
            const std::string what = OneStep();
            history_.push_back(std::to_string(step_) + ": " + what);
            if (std::getenv("MIRAVEL_RANDOM_EDIT_TRACE")) std::printf("%s\n", what.c_str());
            if (history_.size() > 25) history_.pop_front();
            if (!CheckAll()) {
                std::string h;
                for (const std::string& s : history_) h += "  " + s + "\n";
                FAIL() << "step " << step_ << " (" << what << "): " << failure_ << "\nlast steps:\n" << h;
            }
        }
    }

    // Closes both documents and empties the clipboard: no index may be
    // left, nor a descriptor that kept a replaced file readable.
    void Finish() {
        for (Slot& s : slots_) {
            s.doc.reset();
            s.m = ModelDoc{};
        }
        clipboard_.Release();
        clip_.clear();
        for (Record& r : records_) {
            if (r.fd < 0) continue;
            EXPECT_EQ(LiveIndexesReading(r.fd), 0) << "an index of " << r.origin << " outlived every frame";
            ::close(r.fd);
            r.fd = -1;
        }
        EXPECT_EQ(CountOpenDescriptors(), descriptorsBefore_) << "descriptors kept open after every document closed";
    }

    std::map<std::string, int> counts;  // actions taken, for the log

private:
    uint32_t Pick(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }

    // Mostly short ranges inside the table; now and then the whole table,
    // one reaching past the end, a reversed one or one outside it.
    // Copies and crops take longer ranges than the other actions, so that
    // tables grow.
    std::pair<uint32_t, uint32_t> PickRange(uint32_t n, bool copy) {
        const uint32_t kind = Pick(24);
        if (n == 0 || kind == 0) return {Pick(n + 4), Pick(n + 4)};
        const uint32_t a = Pick(n);
        if (kind == 1) return {a, a + n};
        if (kind == 2) return {0, n - 1};
        const uint32_t length = kind < (copy ? 12u : 4u) ? Pick(n / 2 + 1) : Pick(kind < 14 ? 6 : 40);
        return {a, std::min(a + length, n - 1)};
    }

    void SetSettings(int depth, int leadIn, int leadOut) {
        ASSERT_TRUE(settingsStore_->WriteProfileInt(kSettingsSection, kFadeDepthValue, depth));
        ASSERT_TRUE(settingsStore_->WriteProfileInt(kSettingsSection, kLeadInValue, leadIn));
        ASSERT_TRUE(settingsStore_->WriteProfileInt(kSettingsSection, kLeadOutValue, leadOut));
        depth_ = depth * 0.01;
        leadIn_ = leadIn;
        leadOut_ = leadOut;
    }

    // ---- Model operations ----

    std::vector<ModelMarker> MarkersAfterRemoval(const std::vector<ModelMarker>& in, uint32_t s, uint32_t e) {
        std::vector<ModelMarker> out;
        for (ModelMarker m : in) {
            if (m.position >= s && m.position <= e) continue;
            if (m.position > e) m.position -= e - s + 1;
            out.push_back(m);
        }
        return out;
    }

    // Takes out items s..e (inside the table) and marks the frames that
    // meet as cut edges.
    void ModelRemove(ModelDoc& m, uint32_t s, uint32_t e) {
        m.items.erase(m.items.begin() + s, m.items.begin() + e + 1);
        if (s > 0) m.items[s - 1].cut = true;
        if (s < m.items.size()) m.items[s].cut = true;
        m.markers = MarkersAfterRemoval(m.markers, s, e);
    }

    // A new step: the steps undone can no longer be redone.
    void ModelPush(ModelDoc& m, UndoStep step) {
        m.redo.clear();
        step.markers = m.markers;
        PushOnto(m.undo, std::move(step));
    }

    void PushOnto(std::deque<UndoStep>& list, UndoStep step) {
        if (list.size() >= kUndoSteps) {
            list.pop_back();
            ++counts["=oldest step dropped"];
        }
        list.push_front(std::move(step));
    }

    void ModelPushGains(ModelDoc& m) {
        UndoStep step;
        step.gainsStep = true;
        for (const Item& it : m.items) step.gains.push_back(it.gain);
        ModelPush(m, std::move(step));
    }

    // Reverts `step` and returns the step that reverts that.
    UndoStep ModelRevert(ModelDoc& m, UndoStep step) {
        UndoStep inverse;
        if (step.gainsStep) {
            inverse.gainsStep = true;
            if (step.gains.size() != m.items.size()) failure_ = "the model's gains step does not fit the table";
            for (size_t i = 0; i < m.items.size() && i < step.gains.size(); ++i) {
                inverse.gains.push_back(m.items[i].gain);
                m.items[i].gain = step.gains[i];
            }
            m.modified = true;
            return inverse;
        }
        if (step.curveStep) {
            inverse.curveStep = true;
            inverse.curve = m.curve;
            m.curve = step.curve;
            return inverse;
        }
        inverse.markers = m.markers;
        if (step.removed) {
            const auto at = std::min<size_t>(step.first, m.items.size());
            m.items.insert(m.items.begin() + static_cast<long>(at), step.items.begin(), step.items.end());
            inverse.removed = false;
            inverse.first = static_cast<uint32_t>(at);
            inverse.count = static_cast<uint32_t>(step.items.size());
        } else {
            inverse.removed = true;
            inverse.first = step.first;
            if (step.count > 0) {
                inverse.items.assign(m.items.begin() + step.first, m.items.begin() + step.first + step.count);
                ModelRemove(m, step.first, step.first + step.count - 1);
            }
            inverse.count = static_cast<uint32_t>(inverse.items.size());
        }
        m.markers = step.markers;
        m.modified = true;
        return inverse;
    }

    // Whether a fade over s..e changes gains (more than one frame of it in
    // the table).
    static bool ModelFades(const ModelDoc& m, uint32_t s, uint32_t e) {
        const auto n = static_cast<uint32_t>(m.items.size());
        return n > 0 && s < e && s < n && s < std::min(e, n - 1);
    }

    void ModelPushRemoved(ModelDoc& m, uint32_t first, uint32_t count) {
        UndoStep step;
        step.removed = true;
        step.first = first;
        for (uint32_t i = first; i < first + count && i < m.items.size(); ++i) step.items.push_back(m.items[i]);
        step.count = static_cast<uint32_t>(step.items.size());
        ModelPush(m, std::move(step));
    }

    void ModelFade(ModelDoc& m, uint32_t s, uint32_t e, bool in) {
        const auto n = static_cast<uint32_t>(m.items.size());
        if (n == 0 || s >= e || s >= n) return;
        e = std::min(e, n - 1);
        if (s == e) return;
        for (uint32_t i = s; i <= e; ++i) {
            const double y = CurveValue(m.curve, double(i - s) / double(e - s));
            const double r = (in ? 1.0 - y : y) * depth_;
            Item& it = m.items[i];
            it.gain = r < it.gain ? it.gain - r : 0.0;
        }
        m.modified = true;
    }

    // The inclusive range a..b limited to the table; false when empty.
    static bool Clamp(const ModelDoc& m, uint32_t a, uint32_t& b) {
        const auto n = static_cast<uint32_t>(m.items.size());
        if (n == 0 || a > b || a >= n) return false;
        b = std::min(b, n - 1);
        return true;
    }

    // ---- Actions: the document and the model side by side ----

    std::string OneStep() {
        const int s = static_cast<int>(Pick(2));
        Slot& slot = slots_[s];
        ModelDoc& m = slot.m;
        AudioDocument& doc = *slot.doc;
        const auto n = static_cast<uint32_t>(m.items.size());
        largest_ = std::max(largest_, n);
        std::ostringstream what;
        what << "doc " << s << " (" << n << " frames) ";

        // Weights: tables grow past the 1000 entries of a storage chunk now
        // and then; a long table is more likely cut down, an empty one filled.
        struct Choice {
            const char* name;
            uint32_t weight;
        };
        const uint32_t big = n > 1400 ? 2 : n > 400 ? 1 : 0;
        const Choice choices[] = {{"copy", 8},        {"cut", 3},       {"paste", big == 2 ? 1u : 14u},
                                  {"erase", big == 2 ? 16u : 4u},  {"crop", big == 2 ? 3u : 1u},
                                  {"undo", 7},        {"redo", 5},      {"fade-in", 4},   {"fade-out", 4},
                                  {"auto-fade", 3},   {"fade-delete", 3}, {"gain-down", 4},
                                  {"gain-up", 3},     {"curve", 2},     {"settings", 1},
                                  {"marker", 2},      {"save", 2},      {"reopen", n == 0 ? 6u : 1u}};
        uint32_t total = 0;
        for (const Choice& c : choices) total += c.weight;
        uint32_t r = Pick(total);
        std::string op;
        for (const Choice& c : choices) {
            if (r < c.weight) {
                op = c.name;
                break;
            }
            r -= c.weight;
        }
        ++counts[op];
        what << op;
        const auto [a, b] = PickRange(n, op == "copy" || op == "crop");

        if (op == "copy" || op == "cut") {
            what << " " << a << "-" << b;
            doc.CopyFrames(clipboard_.PutEmptyBlock(), a, b);
            clipPresent_ = true;
            clip_.clear();
            if (n > 0 && a <= b && b < n) clip_.assign(m.items.begin() + a, m.items.begin() + b + 1);
            if (op == "cut") {
                doc.EraseFrames(a, b);
                ModelErase(m, a, b);
            }
        } else if (op == "paste") {
            const uint32_t p = Pick(n + 2);
            what << " at " << p << " (" << clip_.size() << " frames)";
            if (clipboard_.Block()) {
                doc.PasteFrames(*clipboard_.Block(), p);
                if (!clip_.empty()) {
                    const uint32_t at = std::min(p, n);
                    const auto k = static_cast<uint32_t>(clip_.size());
                    UndoStep step;
                    step.removed = false;
                    step.first = at;
                    step.count = k;
                    ModelPush(m, std::move(step));
                    m.items.insert(m.items.begin() + at, clip_.begin(), clip_.end());
                    m.items[at].cut = true;
                    m.items[at + k - 1].cut = true;
                    for (ModelMarker& mk : m.markers)
                        if (mk.position >= at) mk.position += k;
                    m.modified = true;
                }
            }
        } else if (op == "erase") {
            what << " " << a << "-" << b;
            doc.EraseFrames(a, b);
            ModelErase(m, a, b);
        } else if (op == "crop") {
            what << " " << a << "-" << b;
            doc.CropFrames(a, b);
            uint32_t e = b;
            if (Clamp(m, a, e)) {
                const uint32_t last = n - 1;
                ModelPushRemoved(m, e + 1, last - e);
                if (e < last) ModelRemove(m, e + 1, last);
                ModelPushRemoved(m, 0, a);
                if (a > 0) ModelRemove(m, 0, a - 1);
                // The kept frames' ends are ends of the material now.
                m.items.front().cut = true;
                m.items.back().cut = true;
                m.modified = true;
            }
        } else if (op == "undo" || op == "redo") {
            std::deque<UndoStep>& from = op == "undo" ? m.undo : m.redo;
            if (op == "undo")
                doc.Undo();
            else
                doc.Redo();
            if (from.empty()) {
                ++counts["=" + op + " with none left"];
                if (op == "undo") slot.expectedMessages.push_back({kStrUndoEmpty, "", MessageIcon::Information});
            } else {
                UndoStep step = std::move(from.front());
                from.pop_front();
                if (step.gainsStep || step.curveStep) {
                    what << (step.gainsStep ? " of gains" : " of a curve");
                    ++counts["=" + op + (step.gainsStep ? " of gains" : " of a curve")];
                } else {
                    what << (step.removed ? " removal of " : " insertion of ") << step.count << " at " << step.first;
                }
                PushOnto(op == "undo" ? m.redo : m.undo, ModelRevert(m, std::move(step)));
            }
        } else if (op == "fade-in" || op == "fade-out") {
            what << " " << a << "-" << b << " depth " << depth_ << " curve " << m.curve;
            if (op == "fade-in")
                doc.FadeIn(a, b);
            else
                doc.FadeOut(a, b);
            if (ModelFades(m, a, b)) ModelPushGains(m);
            ModelFade(m, a, b, op == "fade-in");
        } else if (op == "auto-fade") {
            what << " " << a << "-" << b << " leads " << leadIn_ << "/" << leadOut_;
            doc.FadeAuto(a, b);
            uint32_t e = b;
            if (Clamp(m, a, e)) {
                const uint32_t inEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} + uint64_t(leadIn_), e));
                const uint32_t outStart = uint64_t(leadOut_) > uint64_t{e} - a ? a : static_cast<uint32_t>(e - uint64_t(leadOut_));
                if (ModelFades(m, a, inEnd) || ModelFades(m, outStart, e)) ModelPushGains(m);
                ModelFade(m, a, inEnd, true);
                ModelFade(m, outStart, e, false);
            }
        } else if (op == "fade-delete" || op == "gain-down" || op == "gain-up") {
            what << " " << a << "-" << b;
            if (op == "fade-delete")
                doc.FadeDelete(a, b);
            else if (op == "gain-down")
                doc.GainDown(a, b);
            else
                doc.GainUp(a, b);
            uint32_t e = b;
            if (Clamp(m, a, e)) {
                ModelPushGains(m);
                for (uint32_t i = a; i <= e; ++i) {
                    double& g = m.items[i].gain;
                    g = op == "fade-delete" ? 1.0 : op == "gain-down" ? std::max(g - depth_, 0.0) : std::min(g + depth_, 1.0);
                }
                m.modified = true;
            }
        } else if (op == "curve") {
            const int c = static_cast<int>(Pick(5));
            what << " " << c;
            doc.SetFadeCurve(c);
            if (c != m.curve) {
                UndoStep step;
                step.curveStep = true;
                step.curve = m.curve;
                ModelPush(m, std::move(step));
            }
            m.curve = c;
        } else if (op == "settings") {
            static const int kDepths[] = {0, 1, 2, 2, 5, 10, 25, 50, 100};
            static const int kLeads[] = {0, 1, 3, 20, 400};
            const int d = kDepths[Pick(9)], li = kLeads[Pick(5)], lo = kLeads[Pick(5)];
            what << " depth " << d << " leads " << li << "/" << lo;
            SetSettings(d, li, lo);
        } else if (op == "marker") {
            if (n > 0 && m.markers.size() < 40) {
                Marker mk;
                mk.position = Pick(n);
                mk.number = nextMarker_++;
                std::snprintf(mk.name, sizeof mk.name, "marker %d", mk.number);
                what << " at " << mk.position;
                doc.AppendMarker(mk);
                m.markers.push_back({mk.position, mk.number});
                m.modified = true;
            }
        } else if (op == "save") {
            // Where to: a new file, the document's own, the other document's, a source.
            const uint32_t where = Pick(10);
            const bool raw = Pick(2) == 0;
            std::string path;
            if (where < 4 || m.path.empty())
                path = dir_ + "/saved" + std::to_string(nextFile_++) + (raw ? ".mp3" : ".wav");
            else if (where < 7)
                path = m.path;
            else if (where < 9)
                path = slots_[1 - s].m.path;
            else
                path = sources_[Pick(2)];
            const bool accept = Pick(8) != 0;
            what << (raw ? " raw" : " RIFF") << " to " << path.substr(dir_.size() + 1)
                 << (raw && !m.markers.empty() ? (accept ? " (markers given up)" : " (marker question declined)") : "");
            Save(s, path, raw, accept);
        } else if (op == "reopen") {
            // A source, the other document's file, a saved file, or a missing one.
            const uint32_t which = Pick(12);
            std::string path;
            if (which < 3)
                path = sources_[which % 2];
            else if (which < 6 && !m.path.empty())
                path = m.path;
            else if (which < 8 && !slots_[1 - s].m.path.empty())
                path = slots_[1 - s].m.path;
            else if (which == 8)
                path = dir_ + "/missing.mp3";
            else
                path = std::next(files_.begin(), Pick(static_cast<uint32_t>(files_.size())))->first;
            what << " " << path.substr(dir_.size() + 1);
            Reopen(s, path);
        }
        return what.str();
    }

    void ModelErase(ModelDoc& m, uint32_t a, uint32_t b) {
        uint32_t e = b;
        if (!Clamp(m, a, e)) return;
        ModelPushRemoved(m, a, e - a + 1);
        ModelRemove(m, a, e);
        m.modified = true;
    }

    void Reopen(int s, const std::string& path) {
        Slot& slot = slots_[s];
        slot.doc.reset();
        slot.m = ModelDoc{};
        slot.doc = std::make_unique<AudioDocument>(slot.ui, settingsStore_.get(), &clipboard_);
        const bool ok = slot.doc->Load(path).ok();
        ModelDoc& m = slot.m;
        m.path = path;
        const auto f = files_.find(path);
        if (f == files_.end()) {
            if (ok) failure_ = "opening a missing file succeeded";
            slot.expectedMessages.push_back({kStrCannotOpen, path, MessageIcon::Exclamation});
            return;
        }
        if (!ok) {
            failure_ = "cannot open " + path;
            return;
        }
        const StoredFile& file = f->second;
        const int rec = NewRecord(file.frames, path, *slot.doc, file.firstFrameByte, "loaded " + path.substr(dir_.size() + 1));
        for (uint32_t i = 0; i < file.frames.size(); ++i)
            m.items.push_back({rec, i, 1.0, i == 0 || i + 1 == file.frames.size()});
        m.markers = file.markers;
        m.raw = !file.riffIndexed;
    }

    // A record for the index the document's frames now use, checked
    // against what the file holds.
    int NewRecord(const FrameList& frames, const std::string& path, const AudioDocument& doc, uint64_t firstByte,
                  const std::string& origin) {
        Record r;
        r.frames = frames;
        r.origin = origin;
        r.index = doc.GetFrameCount() > 0 ? doc.Frame(0)->index : nullptr;
        r.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (r.fd >= 0 && ::fstat(r.fd, &st) == 0) {
            r.dev = st.st_dev;
            r.ino = st.st_ino;
        }
        if (!r.index || r.fd < 0) {
            failure_ = "no index or file for " + origin;
        } else if (r.index->Count() != frames.size()) {
            failure_ = origin + ": index of " + std::to_string(r.index->Count()) + " frames";
        } else {
            for (uint32_t i = 0; i < frames.size(); ++i) {
                if (r.index->LevelAt(i) != frames[i].level || r.index->BitOffsetAt(i) != (firstByte + i * kFrameBytes) * 8) {
                    failure_ = origin + ": index entry " + std::to_string(i) + " has level " +
                               std::to_string(r.index->LevelAt(i)) + " at bit " + std::to_string(r.index->BitOffsetAt(i));
                    break;
                }
            }
        }
        records_.push_back(std::move(r));
        return static_cast<int>(records_.size()) - 1;
    }

    void Save(int s, const std::string& path, bool raw, bool accept) {
        Slot& slot = slots_[s];
        ModelDoc& m = slot.m;
        AudioDocument& doc = *slot.doc;
        slot.ui.answer = accept ? Answer::Ok : Answer::Cancel;
        const bool asks = !m.items.empty() && raw && !m.markers.empty();
        if (asks) slot.expectedQuestions.push_back({kStrMarkersLost, m.path, MessageIcon::Information});
        const bool expected = !m.items.empty() && (!asks || accept);
        // The frames as they must be written: levels as the table has them now.
        FrameList written;
        for (uint32_t i = 0; i < m.items.size() && i < doc.GetFrameCount(); ++i) {
            const Item& it = m.items[i];
            const FrameData& src = records_[it.record].frames[it.entry];
            const auto level = static_cast<uint16_t>(doc.Frame(i)->level);
            written.push_back({level == src.level ? src.bytes : std::make_shared<const std::vector<uint8_t>>(Rewritten(*src.bytes, level)), level});
        }
        const bool ok = doc.OnSaveDocument(path, raw ? OutputForm::Raw : OutputForm::Riff).ok();
        if (ok) m.raw = raw;  // the form the document keeps from now on
        ++counts[ok ? (raw ? "=saved raw" : "=saved RIFF") : m.items.empty() ? "=empty not saved" : "=declined"];
        // The expected bytes are made here; their own level must be the entry's.
        for (const FrameData& f : written)
            if (LevelOf(*f.bytes) != f.level) failure_ = "the test's rewrite of a frame to level " + std::to_string(f.level) + " failed";
        if (ok)
            for (size_t i = 0; i < written.size(); ++i)
                if (written[i].level != records_[m.items[i].record].frames[m.items[i].entry].level) ++counts["=frames rewritten"];
        if (ok != expected) {
            failure_ = std::string("save returned ") + (ok ? "true" : "false");
            return;
        }
        for (const std::string& name : test::FolderNames(path.substr(0, path.rfind('/'))))
            if (name[0] == '.') failure_ = "a temporary file " + name + " left behind";
        if (!ok) return;

        StoredFile file;
        file.frames = written;
        file.riffIndexed = !raw;
        if (!raw) file.markers = m.markers;
        const std::string why = CheckWrittenFile(path, file);
        if (!why.empty()) failure_ = why;
        files_[path] = file;
        // The document is the written file now: no undo, empty clipboard.
        // It keeps its markers also after a raw save, and its frames carry
        // no cut edge (see AfterSave in after_save_test.cpp).
        const int rec = NewRecord(written, path, doc, file.firstFrameByte, "written " + path.substr(dir_.size() + 1));
        m.items.clear();
        for (uint32_t i = 0; i < written.size(); ++i) m.items.push_back({rec, i, 1.0, false});
        m.undo.clear();
        m.redo.clear();
        m.modified = false;
        m.path = path;
        clip_.clear();
    }

    // The file at `path` holds exactly `file`'s frames, raw or in a RIFF
    // WAVE file with an index of them and the markers; sets firstFrameByte.
    std::string CheckWrittenFile(const std::string& path, StoredFile& file) {
        const std::vector<uint8_t> bytes = roundtrip::ReadAll(path);
        const std::vector<uint8_t> frames = Concat(file.frames);
        if (!file.riffIndexed) {
            file.firstFrameByte = 0;
            if (bytes != frames) return "the raw file written differs from the frames expected" + FirstDifference(bytes, frames, 0);
            return "";
        }
        const std::vector<roundtrip::ChunkSpan> chunks = roundtrip::WalkChunks(bytes);
        const roundtrip::ChunkSpan* data = roundtrip::FindChunk(chunks, "data");
        const roundtrip::ChunkSpan* syn1 = roundtrip::FindChunk(chunks, "syn1");
        const roundtrip::ChunkSpan* mark = roundtrip::FindChunk(chunks, "mark");
        if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" || !data || !syn1 || !mark)
            return "the RIFF file written lacks a chunk";
        const size_t first = data->headerOffset + 8;
        file.firstFrameByte = first;
        if (data->size < frames.size() || data->size > frames.size() + 3 || first + frames.size() > bytes.size() ||
            !std::equal(frames.begin(), frames.end(), bytes.begin() + static_cast<long>(first)))
            return "the RIFF file's data chunk differs from the frames expected" +
                   FirstDifference(std::vector<uint8_t>(bytes.begin() + static_cast<long>(std::min(first, bytes.size())), bytes.end()), frames, 0);
        if (syn1->size != file.frames.size() * 24) return "syn1 holds " + std::to_string(syn1->size / 24) + " records";
        for (size_t i = 0; i < file.frames.size(); ++i) {
            const uint8_t* rec = bytes.data() + syn1->headerOffset + 8 + i * 24;
            if (roundtrip::LE64(rec) != (first + i * kFrameBytes) * 8 || (rec[8] | rec[9] << 8) != file.frames[i].level)
                return "syn1 record " + std::to_string(i) + " is wrong";
        }
        const size_t n = std::min<size_t>(file.markers.size(), kMaxMarkers);
        if (mark->size != n * kMarkerRecordBytes) return "mark holds " + std::to_string(mark->size) + " bytes";
        for (size_t i = 0; i < n; ++i) {
            const Marker mk = DecodeMarker(bytes.data() + mark->headerOffset + 8 + i * kMarkerRecordBytes);
            if (mk.position != file.markers[i].position || mk.number != file.markers[i].number)
                return "marker record " + std::to_string(i) + " is wrong";
        }
        return "";
    }

    static std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, size_t) {
        size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
        return " (" + std::to_string(got.size()) + " bytes, expected " + std::to_string(want.size()) + "; first difference at byte " +
               std::to_string(i) + ", frame " + std::to_string(i / kFrameBytes) + ")";
    }

    // ---- Checks ----

    bool CheckAll() {
        if (!failure_.empty()) return false;
        for (int s = 0; s < 2; ++s) {
            const std::string why = CheckDoc(slots_[s]);
            if (!why.empty()) {
                failure_ = "doc " + std::to_string(s) + ": " + why;
                return false;
            }
        }
        if (!(failure_ = CheckClipboard()).empty()) return false;
        if (!(failure_ = CheckLiveness()).empty()) return false;
        return true;
    }

    std::string CheckItem(const AudioDocument* doc, const FrameEntry* e, const Item& it, uint32_t i) {
        const Record& r = records_[static_cast<size_t>(it.record)];
        std::ostringstream o;
        o << "frame " << i << ": ";
        if (!e) return o.str() + "missing";
        if (e->index != r.index) return o.str() + "not a frame of " + r.origin;
        if (e->entry != it.entry) {
            o << "entry " << e->entry << ", expected " << it.entry << " of " << r.origin;
            return o.str();
        }
        if (e->index->LevelAt(e->entry) != r.frames[it.entry].level) return o.str() + "unfaded level differs";
        if (std::fabs(double(e->gain) - it.gain) > 1e-4) {
            o << "gain " << e->gain << ", expected " << it.gain;
            return o.str();
        }
        const auto level = static_cast<int16_t>(static_cast<float>(r.frames[it.entry].level) * e->gain);
        if (e->level != level) {
            o << "level " << e->level << " for gain " << e->gain << " of " << r.frames[it.entry].level;
            return o.str();
        }
        if ((e->cutEdge != 0) != it.cut) {
            o << "cut edge " << e->cutEdge;
            return o.str();
        }
        if (doc) {
            uint16_t unfaded = 0;
            if (doc->GetFrameGain(i, &unfaded) != static_cast<uint16_t>(level) || unfaded != r.frames[it.entry].level)
                return o.str() + "GetFrameGain differs";
            if (doc->GetFrameDisplay(i) != ((static_cast<uint16_t>(level) & 0x7FFFu) | (it.cut ? 0x8000u : 0u)))
                return o.str() + "display word differs";
        }
        return "";
    }

    std::string CheckDoc(const Slot& slot) {
        const AudioDocument& d = *slot.doc;
        const ModelDoc& m = slot.m;
        std::ostringstream o;
        if (d.GetFrameCount() != m.items.size()) {
            o << d.GetFrameCount() << " frames, expected " << m.items.size();
            return o.str();
        }
        for (uint32_t i = 0; i < m.items.size(); ++i) {
            const std::string why = CheckItem(&d, d.Frame(i), m.items[i], i);
            if (!why.empty()) return why;
        }
        // Segments: maximal runs of consecutive entries of one index.
        std::vector<Segment> expected;
        for (uint32_t i = 0; i < m.items.size(); ++i) {
            const Item& it = m.items[i];
            if (!expected.empty() && expected.back().index == records_[it.record].index && expected.back().lastEntry + 1 == it.entry) {
                expected.back().lastEntry = it.entry;
                expected.back().documentLast = i;
                ++expected.back().count;
            } else {
                expected.push_back({records_[it.record].index, it.entry, it.entry, i, i, 1});
            }
        }
        const std::vector<Segment>& got = d.Segments();
        if (got.size() != expected.size()) {
            o << got.size() << " segments, expected " << expected.size();
            return o.str();
        }
        for (size_t k = 0; k < got.size(); ++k) {
            const Segment &g = got[k], &x = expected[k];
            if (g.index != x.index || g.firstEntry != x.firstEntry || g.lastEntry != x.lastEntry ||
                g.documentFirst != x.documentFirst || g.documentLast != x.documentLast || g.count != x.count) {
                o << "segment " << k << " is " << g.firstEntry << ".." << g.lastEntry << " at " << g.documentFirst << ".."
                  << g.documentLast << " (" << g.count << "), expected " << x.firstEntry << ".." << x.lastEntry << " at "
                  << x.documentFirst << ".." << x.documentLast;
                return o.str();
            }
        }
        std::vector<ModelMarker> markers;
        for (const Marker& mk : d.Markers()) markers.push_back({mk.position, mk.number});
        if (markers != m.markers) {
            o << "markers at";
            for (const ModelMarker& mk : markers) o << " " << mk.position << "#" << mk.number;
            o << ", expected";
            for (const ModelMarker& mk : m.markers) o << " " << mk.position << "#" << mk.number;
            return o.str();
        }
        if (d.UndoDepth() != m.undo.size() || d.CanUndo() != !m.undo.empty()) {
            o << d.UndoDepth() << " undo steps, expected " << m.undo.size();
            return o.str();
        }
        if (d.RedoDepth() != m.redo.size() || d.CanRedo() != !m.redo.empty()) {
            o << d.RedoDepth() << " steps to redo, expected " << m.redo.size();
            return o.str();
        }
        if (d.IsModified() != m.modified) return std::string("modified flag ") + (d.IsModified() ? "set" : "clear");
        if (d.Path() != m.path) return "path " + d.Path() + ", expected " + m.path;
        if ((d.Form() == OutputForm::Raw) != m.raw) return "output form differs";
        if (d.FadeCurve() != m.curve) return "fade curve differs";
        auto same = [](const std::vector<RecordingUserInterface::Message>& a, const std::vector<RecordingUserInterface::Message>& b) {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].id != b[i].id || a[i].argument != b[i].argument) return false;
            return true;
        };
        if (!same(slot.ui.messages, slot.expectedMessages) || !same(slot.ui.questions, slot.expectedQuestions)) {
            o << slot.ui.messages.size() << " messages and " << slot.ui.questions.size() << " questions, expected "
              << slot.expectedMessages.size() << " and " << slot.expectedQuestions.size();
            for (const auto& msg : slot.ui.messages) o << " [" << msg.id << " " << msg.argument << "]";
            return o.str();
        }
        if (slot.ui.waitCursorDepth != 0 || slot.ui.progressVisible) return "wait cursor or progress window left on";
        return "";
    }

    std::string CheckClipboard() {
        ClipboardBlock* block = clipboard_.Block();
        if ((block != nullptr) != clipPresent_) return "clipboard block presence differs";
        const uint32_t count = block ? block->count : 0;
        const size_t held = block && block->frames ? block->frames->Count() : 0;
        if (count != clip_.size() || held != clip_.size())
            return "clipboard holds " + std::to_string(count) + " (" + std::to_string(held) + ") frames, expected " +
                   std::to_string(clip_.size());
        for (uint32_t i = 0; i < clip_.size(); ++i) {
            const std::string why = CheckItem(nullptr, block->frames->Get(i), clip_[i], i);
            if (!why.empty()) return "clipboard " + why;
        }
        return "";
    }

    // Every record's index lives while the model holds one of its frames,
    // and not a step longer.
    std::string CheckLiveness() {
        std::set<int> held;
        for (const Slot& s : slots_) {
            for (const Item& it : s.m.items) held.insert(it.record);
            for (const auto* list : {&s.m.undo, &s.m.redo})
                for (const UndoStep& u : *list)
                    for (const Item& it : u.items) held.insert(it.record);
        }
        for (const Item& it : clip_) held.insert(it.record);
        for (size_t k = 0; k < records_.size(); ++k) {
            Record& r = records_[k];
            if (r.fd < 0) continue;
            int expected = 0;
            for (int h : held)
                if (records_[static_cast<size_t>(h)].dev == r.dev && records_[static_cast<size_t>(h)].ino == r.ino) ++expected;
            const int live = LiveIndexesReading(r.fd);
            if (live != expected)
                return std::to_string(live) + " live indexes read the file of " + r.origin + ", expected " + std::to_string(expected);
            if (!held.count(static_cast<int>(k))) {
                ++counts["=indexes seen to go"];
                ::close(r.fd);
                r.fd = -1;
                r.index = nullptr;
            }
        }
        return "";
    }

    std::mt19937 rng_;
    std::string dir_;
    std::unique_ptr<SettingsStore> settingsStore_;
    double depth_ = 0.02;
    int leadIn_ = 20, leadOut_ = 20;
    FrameClipboard clipboard_;
    std::vector<Item> clip_;
    bool clipPresent_ = false;
    std::vector<Record> records_;
    std::map<std::string, StoredFile> files_;
    std::vector<std::string> sources_;
    Slot slots_[2];
    std::deque<std::string> history_;
    std::string failure_;
    int step_ = 0;
    int nextFile_ = 0;
    int16_t nextMarker_ = 1;
    int descriptorsBefore_ = 0;

public:
    uint32_t largest_ = 0;
};

uint32_t EnvNumber(const char* name, uint32_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 0)) : fallback;
}

TEST(RandomEdits, TwoDocumentsFollowThePlainModel) {
    const uint32_t seed = EnvNumber("MIRAVEL_RANDOM_EDIT_SEED", kDefaultSeed);
    const int steps = static_cast<int>(EnvNumber("MIRAVEL_RANDOM_EDIT_STEPS", kDefaultSteps));
    roundtrip::ScratchDir dir;
    {
        RandomRun run(seed, dir.Path());
        run.Start();
        if (HasFatalFailure()) return;
        run.Run(steps);
        run.Finish();
        std::string taken;
        for (const auto& [op, n] : run.counts) taken += " " + op + ":" + std::to_string(n);
        taken += " =largest table:" + std::to_string(run.largest_);
        RecordProperty("actions", taken);
        std::printf("seed %#x, %d steps:%s\n", seed, steps, taken.c_str());
    }
}

}  // namespace
}  // namespace miravel
