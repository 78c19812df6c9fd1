// The silence commands of the Edit menu: "Select next silence" selects the
// first silence that begins after the selection (after the playhead when
// nothing is selected); "Markers at silences" adds a plain marker in the
// middle of each silence, as many as the document still has room for,
// leaving out silences that already hold a marker.  Both find the
// silences with the default threshold and minimum length, from the decoded
// peaks.
//
// Adding markers is not an undo step: the document's history records
// markers only with the structural edit they belong to.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "document/audio_document.h"
#include "document/wait_cursor.h"
#include "editor/command_groups.h"
#include "operations/decoded_loudness.h"
#include "operations/silence_finder.h"
#include "resources/user_interface.h"

namespace miravel {

namespace {

// The name of a marker the command adds.
constexpr const char* kSilenceMarkerName = "Silence";

// The silences by the decoded peaks (from the cache, or decoded now under
// a wait cursor); when a source cannot be measured, by the frame levels
// (the fast mode), which find digital silence.
std::vector<FrameRange> Silences(const AudioDocument& doc, UserInterface& ui) {
    WaitCursor wait(ui);
    Result<std::vector<float>> decoded = SilenceLoudness(doc, false);
    const std::vector<float> loudness = decoded ? std::move(decoded).value() : LevelLoudness(doc);
    return FindSilences(doc, loudness, SilenceOptions{});
}

class SelectNextSilenceCommand final : public EditorCommand {
public:
    SelectNextSilenceCommand() : EditorCommand(kCmdSelectNextSilence) {}
    bool IsEnabled(const CommandContext& c) const override { return c.document->GetFrameCount() > 0; }
    CommandResult Execute(const CommandContext& c) const override {
        const std::vector<FrameRange> silences = Silences(*c.document, c.ui);
        const uint32_t after = c.window->HasSpan() ? c.window->SelEnd() : c.window->Playhead();
        const FrameRange* next = NextSilenceAfter(silences, after);
        if (!next) {
            c.ui.ShowMessage(kStrNoSilence, {}, MessageIcon::Information);
            return {CommandOutcome::Refused, false};
        }
        c.window->SetSelection(next->first, next->last);
        return {CommandOutcome::Done, true};
    }
};

class MarkersAtSilencesCommand final : public EditorCommand {
public:
    MarkersAtSilencesCommand() : EditorCommand(kCmdMarkersAtSilences) {}
    bool IsEnabled(const CommandContext& c) const override {
        return c.document->GetFrameCount() > 0 && c.document->GetMarkerCount() < kMaxMarkers;
    }
    CommandResult Execute(const CommandContext& c) const override {
        AudioDocument& doc = *c.document;
        bool added = false;
        for (const FrameRange& s : Silences(doc, c.ui)) {
            if (doc.GetMarkerCount() >= kMaxMarkers) {
                c.ui.ShowMessage(kStrNoMoreMarkers, {}, MessageIcon::Information);
                break;
            }
            const auto& markers = doc.Markers();
            if (std::any_of(markers.begin(), markers.end(),
                            [&](const Marker& m) { return m.position >= s.first && m.position <= s.last; }))
                continue;
            Marker m;
            m.position = s.first + (s.last - s.first) / 2;
            m.kind = PlainMarker;
            std::strncpy(m.name, kSilenceMarkerName, kMarkerNameBytes - 1);
            doc.AppendMarker(m);
            added = true;
        }
        return {added ? CommandOutcome::Done : CommandOutcome::Ignored, false};
    }
};

const SelectNextSilenceCommand kSelectNextSilence;
const MarkersAtSilencesCommand kMarkersAtSilences;

const EditorCommand* const kSilenceCommands[] = {&kSelectNextSilence, &kMarkersAtSilences};

}  // namespace

std::span<const EditorCommand* const> command_groups::SilenceCommands() { return kSilenceCommands; }

}  // namespace miravel
