// Speed and memory of the document on a long file.
//
//   document_bench [--runs N] [--tsv] [--out DIR] [--span FRAMES]...
//                  [--only open|edits|fades|save] FILE
//       open    AudioDocument::Load (open, then index every frame into the
//               frame table) of FILE.
//       edits   on one loaded document, at the start, the middle and the
//               end, for every selection length (--span, repeatable;
//               default one minute, one hour and half the document):
//               copy to the clipboard, cut (clipboard emptied, copy,
//               erase), erase, paste of the selection, crop to the
//               selection, and the undo of each (for crop, both of its
//               undo steps together).  Each edit and its undo are timed
//               separately; every undo puts the table back as it was, so
//               the N runs meet the same document.  Then the erase that
//               pushes out of a full undo history a step holding all but
//               the last minute of the document (each run on a freshly
//               loaded document).
//       fades   FadeIn, FadeOut, FadeAuto and GainDown over the whole
//               document, then FadeDelete over it.
//       save    OnSaveDocument of a freshly loaded, unedited document to a
//               raw file in DIR (the bytes of FILE again), then of one with
//               1000 single frames erased at even steps (1000 joints); the
//               written file is deleted after each run.
//   document_bench --rss FILE
//       Loads FILE once and, with the document still open, prints the
//       process's peak resident set size in KiB and the frame count.  The
//       difference of two such runs (a long and a tiny file) divided by the
//       difference of their frame counts is what a frame of an open
//       document costs: its frame index entry and its frame table entry.
//
// No user interface is attached (as for the command-line tool without a
// terminal): no progress window, no message dispatch.  Each measurement
// reports the best and the slowest of its N runs.  With --tsv, one
// tab-separated line per measurement: kind, operation, place, span in
// frames, best seconds, frames of the document, slowest seconds; for
// scripts/bench-document.sh.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/audio_document.h"
#include "document/frame_clipboard.h"

namespace {

using namespace miravel;
using Clock = std::chrono::steady_clock;

int runs = 5;
bool tsv = false;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Loads `path` into `doc`; false, after a message, when nothing was loaded.
bool LoadInto(AudioDocument& doc, const char* path) {
    if (!doc.Load(path) || doc.GetFrameCount() == 0) {
        std::fprintf(stderr, "document_bench: %s does not load as an MPEG audio file\n", path);
        return false;
    }
    return true;
}

// The best and the slowest of the runs of one measurement.
struct Timing {
    double best = 0;
    double slowest = 0;
    int runs = 0;
    void Add(double seconds) {
        if (runs == 0 || seconds < best) best = seconds;
        if (runs == 0 || seconds > slowest) slowest = seconds;
        ++runs;
    }
};

void Report(const char* kind, const std::string& op, const char* where, uint32_t span, const Timing& t,
            uint32_t frames) {
    if (tsv) {
        std::printf("%s\t%s\t%s\t%u\t%.6f\t%u\t%.6f\n", kind, op.c_str(), where, span, t.best, frames, t.slowest);
    } else {
        std::printf("%-6s %-15s %-7s %9u frames  best %10.3f ms  slowest %10.3f ms\n", kind, op.c_str(), where, span,
                    t.best * 1e3, t.slowest * 1e3);
    }
    std::fflush(stdout);
}

// The table as (index, entry, gain, cut edge) of every frame, to check that
// an edit and its undo leave the document as they found it.
struct Fingerprint {
    uint32_t frames = 0;
    uint64_t sum = 0;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint TakeFingerprint(const AudioDocument& doc) {
    Fingerprint f;
    f.frames = doc.GetFrameCount();
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < f.frames; ++i) {
        const FrameEntry* e = doc.Frame(i);
        h = (h ^ e->entry) * 1099511628211ull;
        h = (h ^ reinterpret_cast<uintptr_t>(e->index)) * 1099511628211ull;
        h = (h ^ static_cast<uint32_t>(e->cutEdge)) * 1099511628211ull;
    }
    f.sum = h ^ doc.Segments().size();
    return f;
}

bool Open(const char* path) {
    Timing t;
    uint32_t frames = 0;
    for (int r = 0; r < runs; ++r) {
        AudioDocument doc;
        const auto t0 = Clock::now();
        if (!LoadInto(doc, path)) return false;
        t.Add(Seconds(t0));
        frames = doc.GetFrameCount();
    }
    Report("open", "load", "-", frames, t, frames);
    return true;
}

struct Step {
    std::string name;
    std::function<void()> run;
};

// Times `edit` and then `undo` N times each, on the same document.  The
// first run may leave cut-edge marks on the frames that met (an undo keeps
// them); from then on every run must leave the table exactly as the first
// did, which an undo that lost or duplicated frames would not.
bool TimeEditAndUndo(AudioDocument& doc, const std::string& name, const char* where, uint32_t span,
                     const std::function<void()>& edit, const std::function<void()>& undo) {
    Fingerprint first;
    Timing editTime, undoTime;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        edit();
        editTime.Add(Seconds(t0));
        if (undo) {
            t0 = Clock::now();
            undo();
            undoTime.Add(Seconds(t0));
        }
        const Fingerprint now = TakeFingerprint(doc);
        if (r == 0) {
            first = now;
        } else if (!(now == first)) {
            std::fprintf(stderr, "document_bench: %s at the %s and its undo did not restore the table\n",
                         name.c_str(), where);
            return false;
        }
    }
    Report("edit", name, where, span, editTime, doc.GetFrameCount());
    if (undo) Report("undo", name, where, span, undoTime, doc.GetFrameCount());
    return true;
}

bool Edits(const char* path, std::vector<uint32_t> spans) {
    FrameClipboard clipboard;
    AudioDocument doc(SilentUi(), nullptr, &clipboard);
    if (!LoadInto(doc, path)) return false;
    const uint32_t n = doc.GetFrameCount();
    if (spans.empty()) {
        // One minute and one hour of MPEG-1 frames at 44.1 kHz, and half
        // the document.
        spans = {2297, 137813, n / 2};
    }
    for (uint32_t span : spans) {
        span = std::clamp<uint32_t>(span, 1, n - 1);
        const struct {
            const char* name;
            uint32_t first;
        } places[] = {{"start", 0}, {"middle", (n - span) / 2}, {"end", n - span}};
        for (const auto& place : places) {
            const uint32_t a = place.first, b = place.first + span - 1;
            const char* where = place.name;
            if (!TimeEditAndUndo(
                    doc, "copy", where, span,
                    [&] {
                        ClipboardBlock& block = clipboard.PutEmptyBlock();
                        doc.CopyFrames(block, a, b);
                        block.layer = static_cast<int16_t>(doc.GetLayer());
                    },
                    {}))
                return false;
            if (!TimeEditAndUndo(
                    doc, "cut", where, span,
                    [&] {
                        ClipboardBlock& block = clipboard.PutEmptyBlock();
                        doc.CopyFrames(block, a, b);
                        block.layer = static_cast<int16_t>(doc.GetLayer());
                        doc.EraseFrames(a, b);
                    },
                    [&] { doc.Undo(); }))
                return false;
            if (!TimeEditAndUndo(
                    doc, "erase", where, span, [&] { doc.EraseFrames(a, b); }, [&] { doc.Undo(); }))
                return false;
            // The clipboard holds the selection from the cut; paste it where
            // the selection begins (at the end: after the last frame).
            const uint32_t p = place.first == n - span ? n : a;
            if (!TimeEditAndUndo(
                    doc, "paste", where, span, [&] { doc.PasteFrames(*clipboard.Block(), p); },
                    [&] { doc.Undo(); }))
                return false;
            if (!TimeEditAndUndo(
                    doc, "crop", where, span, [&] { doc.CropFrames(a, b); },
                    [&] {
                        doc.Undo();
                        doc.Undo();
                    }))
                return false;
        }
    }
    return true;
}

// The edit that pushes the oldest undo step out of a full history, when
// that step holds all but the last minute of the document: every entry it
// kept is deleted then.  Each run loads the document afresh (untimed),
// erases all but the last minute, makes 14 more steps by erasing frame 0,
// and times the 15th, which evicts the big step.
bool Evict(const char* path) {
    Timing t;
    uint32_t evicted = 0;
    const uint32_t kept = 2297;
    for (int r = 0; r < runs; ++r) {
        AudioDocument doc;
        if (!LoadInto(doc, path)) return false;
        const uint32_t n = doc.GetFrameCount();
        if (n <= kept + kMaxUndoSteps) return true;  // too short to show anything
        doc.EraseFrames(0, n - kept - 1);
        evicted = n - kept;
        for (size_t i = 1; i < kMaxUndoSteps; ++i) doc.EraseFrames(0, 0);
        const uint32_t before = doc.GetFrameCount();
        const auto t0 = Clock::now();
        doc.EraseFrames(0, 0);
        t.Add(Seconds(t0));
        if (doc.UndoDepth() != kMaxUndoSteps || doc.GetFrameCount() != before - 1) {
            std::fprintf(stderr, "document_bench: the erase evicting an undo step went wrong\n");
            return false;
        }
    }
    Report("edit", "erase-evicting", "start", evicted, t, 0);
    return true;
}

bool Fades(const char* path) {
    AudioDocument doc;
    if (!LoadInto(doc, path)) return false;
    const uint32_t n = doc.GetFrameCount();
    const Step steps[] = {
        {"fade-in", [&] { doc.FadeIn(0, n - 1); }},       {"fade-out", [&] { doc.FadeOut(0, n - 1); }},
        {"fade-auto", [&] { doc.FadeAuto(0, n - 1); }},   {"gain-down", [&] { doc.GainDown(0, n - 1); }},
        {"fade-delete", [&] { doc.FadeDelete(0, n - 1); }},
    };
    for (const Step& step : steps) {
        Timing t;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = Clock::now();
            step.run();
            t.Add(Seconds(t0));
        }
        Report("fade", step.name, "all", n, t, n);
    }
    return true;
}

// Best and slowest time of OnSaveDocument to a raw file in `outDir`, each
// run on a freshly loaded document that `edit` has changed first
// (untimed).
bool TimeSave(const char* path, const std::string& outDir, const char* op,
              const std::function<void(AudioDocument&)>& edit) {
    const std::string out = outDir + "/document-bench-save.mp3";
    Timing t;
    uint32_t frames = 0;
    for (int r = 0; r < runs; ++r) {
        bool ok;
        {
            AudioDocument doc;
            if (!LoadInto(doc, path)) return false;
            edit(doc);
            frames = doc.GetFrameCount();
            const auto t0 = Clock::now();
            ok = doc.OnSaveDocument(out).ok();
            t.Add(Seconds(t0));
            ok = ok && doc.GetFrameCount() == frames;
        }
        std::remove(out.c_str());
        if (!ok) {
            std::fprintf(stderr, "document_bench: saving %s to %s failed\n", path, out.c_str());
            return false;
        }
    }
    Report(op, op, "-", frames, t, frames);
    return true;
}

// The unedited document (one stretch, no joint), then the same document
// with kSaveJoints single frames erased at even steps: as many joints,
// each of which the exporter checks and, where the next frame reaches back
// into frames that are gone, repairs.  The two times differ by what the
// joints cost.
constexpr uint32_t kSaveJoints = 1000;

bool Save(const char* path, const std::string& outDir) {
    if (!TimeSave(path, outDir, "save", [](AudioDocument&) {})) return false;
    return TimeSave(path, outDir, "save-joints", [](AudioDocument& doc) {
        const uint32_t step = doc.GetFrameCount() / (kSaveJoints + 1);
        if (step < 2) return;
        for (uint32_t k = kSaveJoints; k >= 1; --k) doc.EraseFrames(k * step, k * step);
    });
}

long PeakRssKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;  // KiB on Linux
}

[[noreturn]] void Usage() {
    std::fputs(
        "usage: document_bench [--runs N] [--tsv] [--out DIR] [--span FRAMES]... "
        "[--only open|edits|fades|save] FILE\n"
        "       document_bench --rss FILE\n",
        stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    bool rss = false;
    std::string outDir = ".";
    std::string only;
    std::vector<uint32_t> spans;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) Usage();
        } else if (!std::strcmp(argv[i], "--tsv")) {
            tsv = true;
        } else if (!std::strcmp(argv[i], "--rss")) {
            rss = true;
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--span") && i + 1 < argc) {
            const long span = std::atol(argv[++i]);
            if (span < 1) Usage();
            spans.push_back(static_cast<uint32_t>(span));
        } else if (argv[i][0] == '-' || file) {
            Usage();
        } else {
            file = argv[i];
        }
    }
    if (!file) Usage();

    if (rss) {
        AudioDocument doc;
        if (!LoadInto(doc, file)) return 1;
        // Measured while the document is open.
        std::printf("%ld\t%u\n", PeakRssKiB(), doc.GetFrameCount());
        return 0;
    }
    if ((only.empty() || only == "open") && !Open(file)) return 1;
    if ((only.empty() || only == "edits") && !Edits(file, spans)) return 1;
    if ((only.empty() || only == "edits") && !Evict(file)) return 1;
    if ((only.empty() || only == "fades") && !Fades(file)) return 1;
    if ((only.empty() || only == "save") && !Save(file, outDir)) return 1;
    return 0;
}
