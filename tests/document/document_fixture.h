// Documents built in memory for tests: frame indexes made up without files,
// and a document that can append their frames and show its table.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "document/audio_document.h"

namespace miravel {

// A frame index of `frames` MPEG-1 frames at 44.1 kHz whose levels are
// `fixedLevel`, or their entry numbers modulo 200 when it is negative.
inline FrameIndex* MakeIndex(uint32_t frames, const std::string& name, int fixedLevel = -1) {
    FrameIndex* x = FrameIndex::Create();
    double t = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        t += 1152 / 44.1f;
        x->Append(uint64_t{i} * 3336, static_cast<uint16_t>(fixedLevel >= 0 ? fixedLevel : int(i % 200)), 44100, 1, 128, 26, static_cast<uint32_t>(t));
    }
    x->SetSourceName(name);
    x->SetLayerCode(1);
    x->SetVersionCode(1);
    x->AddRef(1);  // the test's own, given back by Source's destructor
    return x;
}

// A source file's index, kept alive by the test while documents use it.
struct Source {
    explicit Source(uint32_t frames, const char* name = "a.mp3", int fixedLevel = -1)
        : index(MakeIndex(frames, name, fixedLevel)) {
        index->Release(frames);  // the documents take their own references
    }
    ~Source() { index->Release(1); }
    FrameIndex* index;
};

// Counts the document's changes, by kind.
class RecordingListener : public DocumentListener {
public:
    void OnDocumentChanged(AudioDocument& document, DocumentChange change) override {
        changes.push_back(change);
        modifiedWhenTold.push_back(document.IsModified());
    }
    std::vector<DocumentChange> changes;
    std::vector<bool> modifiedWhenTold;
};

class TestDocument : public AudioDocument {
public:
    explicit TestDocument(UserInterface& ui = SilentUi(), const SettingsStore* settings = nullptr,
                          FrameClipboard* clipboard = nullptr)
        : AudioDocument(ui, settings, clipboard) {
        AddListener(&listener);
    }
    ~TestDocument() { RemoveListener(&listener); }
    // Appends entries first..last of `src`.
    void Add(Source& src, uint32_t first, uint32_t last) { ASSERT_TRUE(AppendFramesOf(*src.index, first, last)); }
    void Mark(uint32_t position) {
        Marker m;
        m.position = position;
        AppendMarker(m);
    }
    // (index name, entry) of every frame, for comparing tables.
    std::vector<std::pair<std::string, uint32_t>> Table() const {
        std::vector<std::pair<std::string, uint32_t>> t;
        for (uint32_t i = 0; i < GetFrameCount(); ++i) t.emplace_back(Frame(i)->index->SourceName(), Frame(i)->entry);
        return t;
    }
    std::vector<uint32_t> MarkerPositions() const {
        std::vector<uint32_t> p;
        for (const Marker& m : Markers()) p.push_back(m.position);
        return p;
    }
    // Changes told to the document's listeners.
    size_t Updates() const { return listener.changes.size(); }
    RecordingListener listener;
};

inline std::vector<std::pair<std::string, uint32_t>> Range(const char* name, uint32_t first, uint32_t last) {
    std::vector<std::pair<std::string, uint32_t>> t;
    for (uint32_t e = first; e <= last; ++e) t.emplace_back(name, e);
    return t;
}

inline std::vector<std::pair<std::string, uint32_t>> Join(std::initializer_list<std::vector<std::pair<std::string, uint32_t>>> parts) {
    std::vector<std::pair<std::string, uint32_t>> t;
    for (const auto& p : parts) t.insert(t.end(), p.begin(), p.end());
    return t;
}

}  // namespace miravel
