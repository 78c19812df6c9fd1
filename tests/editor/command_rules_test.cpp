// The enabling and check rules of every window command, through the states
// a window goes through: a collapsed and a real selection, stopped,
// playing, paused, a second window on the document, an empty document, a
// document with an undo step or a step to redo, loop on, the zoom limits and each fade curve.
// Each state lists the commands that must be disabled and the ones that
// must be ticked; every other command must be enabled and unticked, so a
// rule that is too strict fails as surely as one that is too loose.
//
// The play state is set on the window directly, with no engine running:
// the rules read the window's state, and the document's own refusal of
// edits while it plays cannot hide a missing rule.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "editor/editor_window_state.h"
#include "tests/document/document_fixture.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

const std::vector<int> kEveryCommand = {
    kCmdUndo,           kCmdCut,
    kCmdCopy,           kCmdPaste,
    kCmdEraseSelection, kCmdClearUnselected,
    kCmdUnselect,       kCmdZoomIn,
    kCmdZoomNormal,     kCmdZoomOut,
    kCmdNoEffect,       kCmdPlayFromBeginning,
    kCmdPlayBehindSelection, kCmdPlaySelected,
    kCmdPlayUnselected, kCmdPlayFromPosition,
    kCmdPlayComplete,   kCmdPlayStop,
    kCmdPlayPause,      kCmdPlayLoop,
    kCmdFadeIn,         kCmdFadeOut,
    kCmdFadeAuto,       kCmdFadeDelete,
    kCmdFadeCurve1,     kCmdFadeCurve2,
    kCmdFadeCurve3,     kCmdFadeCurve4,
    kCmdLevelDown,      kCmdLevelUp,
    kCmdRedo,           kCmdExtendSelectionLeft,
    kCmdExtendSelectionRight, kCmdExtendSelectionLeftSecond,
    kCmdExtendSelectionRightSecond, kCmdPlayheadToFirstFrame,
    kCmdPlayheadToLastFrame, kCmdSelectNextSilence,
    kCmdMarkersAtSilences};

const std::set<int> kPlayStarts = {kCmdPlayFromBeginning, kCmdPlayBehindSelection, kCmdPlaySelected,
                                   kCmdPlayUnselected,    kCmdPlayFromPosition,    kCmdPlayComplete};
// Disabled without frames.
const std::set<int> kNeedFrames = {kCmdSelectNextSilence, kCmdMarkersAtSilences};
// Disabled while the selection is collapsed.
const std::set<int> kOverASpan = {kCmdClearUnselected, kCmdUnselect, kCmdFadeIn, kCmdFadeOut,
                                  kCmdFadeAuto,        kCmdFadeDelete, kCmdLevelDown, kCmdLevelUp};

// The waveform's keys: they need frames; the playhead keys also a stopped
// window.
const std::set<int> kKeyCommands = {kCmdExtendSelectionLeft,        kCmdExtendSelectionRight,
                                    kCmdExtendSelectionLeftSecond,  kCmdExtendSelectionRightSecond,
                                    kCmdPlayheadToFirstFrame,       kCmdPlayheadToLastFrame};
const std::set<int> kPlayheadKeys = {kCmdPlayheadToFirstFrame, kCmdPlayheadToLastFrame};

std::set<int> Join(std::initializer_list<std::set<int>> parts) {
    std::set<int> all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all;
}

// The window under test, on a document of 100 frames or an empty one.
struct Scene {
    Source source{100};
    testing::RecordingUserInterface ui;
    FrameClipboard clipboard;
    TestDocument doc{ui, nullptr, &clipboard};
    EditorWindowState first{&doc, true};
    EditorWindowState second{&doc, false};
    EditorWindowState* window = &first;  // the one whose rules are read

    explicit Scene(bool withFrames) {
        if (withFrames) doc.Add(source, 0, 99);
    }
    CommandContext Context() { return {doc, *window, clipboard, ui}; }
};

struct RuleCase {
    const char* name;
    bool withFrames;
    std::function<void(Scene&)> setUp;
    std::set<int> disabled;
    std::set<int> checked;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class CommandRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CommandRules, EnabledAndTickedExactlyAsTheStateSays) {
    const RuleCase& c = GetParam();
    Scene scene(c.withFrames);
    c.setUp(scene);
    const CommandContext context = scene.Context();
    for (int id : kEveryCommand) {
        const EditorCommand* command = FindCommand(id);
        ASSERT_NE(command, nullptr) << id;
        EXPECT_EQ(command->IsEnabled(context), !c.disabled.count(id)) << "enabled: command " << id;
        EXPECT_EQ(command->IsChecked(context), c.checked.count(id) == 1) << "ticked: command " << id;
    }
}

void Select(Scene& s, uint32_t a, uint32_t b) { s.window->SetSelection(a, b); }
void SetPlayState(EditorWindowState& w, int state) { w.PlayModes().ForcePlayState(state); }

INSTANTIATE_TEST_SUITE_P(
    States, CommandRules,
    ::testing::Values(
        // Nothing to undo, stopped: stop, pause and undo are grey.
        RuleCase{"collapsed_selection", true, [](Scene& s) { Select(s, 10, 10); },
                 Join({kOverASpan, {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}), {kCmdFadeCurve1}},
        RuleCase{"real_selection", true, [](Scene& s) { Select(s, 10, 20); },
                 {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}, {kCmdFadeCurve1}},
        RuleCase{"with_an_undo_step", true,
                 [](Scene& s) {
                     s.doc.EraseFrames(0, 4);
                     Select(s, 10, 20);
                 },
                 {kCmdRedo, kCmdPlayStop, kCmdPlayPause}, {kCmdFadeCurve1}},
        RuleCase{"playing_the_selection", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     SetPlayState(s.first, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlaySelected}},
        RuleCase{"playing_from_the_beginning", true, [](Scene& s) { SetPlayState(s.first, kPlayToSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayFromBeginning}},
        RuleCase{"playing_behind_the_selection", true, [](Scene& s) { SetPlayState(s.first, kPlayBehindSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayBehindSelection}},
        RuleCase{"playing_from_the_playhead", true, [](Scene& s) { SetPlayState(s.first, kPlayFromPlayhead); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayFromPosition}},
        RuleCase{"playing_everything", true, [](Scene& s) { SetPlayState(s.first, kPlayAll); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayComplete}},
        // Around the selection is ticked through both of its ranges.
        RuleCase{"playing_before_the_selection", true, [](Scene& s) { SetPlayState(s.first, kPlayAroundSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayUnselected}},
        RuleCase{"playing_after_the_selection", true, [](Scene& s) { SetPlayState(s.first, kPlayAfterSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayUnselected}},
        RuleCase{"paused", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.PlayModes().ForcePlayState(kPlayPaused, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlayPause}},
        // A second window may not start a play; its stop and pause follow
        // its own play state, stopped, even while the first window plays.
        RuleCase{"second_window", true,
                 [](Scene& s) {
                     SetPlayState(s.first, kPlayAll);
                     s.window = &s.second;
                     Select(s, 10, 20);
                 },
                 Join({kPlayStarts, {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}), {kCmdFadeCurve1}},
        // A selection over an empty document: only the automatic fade,
        // deleting a fade and the keys look at the frames.
        RuleCase{"empty_document", false, [](Scene& s) { Select(s, 0, 5); },
                 Join({kKeyCommands, kNeedFrames,
                       {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdFadeAuto, kCmdFadeDelete}}),
                 {kCmdFadeCurve1}},
        RuleCase{"empty_document_collapsed", false, [](Scene&) {},
                 Join({kOverASpan, kKeyCommands, kNeedFrames, {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdFadeCurve1}},
        // Markers at silences needs room for one more marker.
        RuleCase{"markers_full", true,
                 [](Scene& s) {
                     for (uint32_t i = 0; i < kMaxMarkers; ++i) s.doc.Mark(i);
                     Select(s, 10, 20);
                 },
                 {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdMarkersAtSilences}, {kCmdFadeCurve1}},
        RuleCase{"loop_on", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.PlayModes().ToggleLoop();
                 },
                 {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}, {kCmdFadeCurve1, kCmdPlayLoop}},
        RuleCase{"zoomed_in_fully", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.geometry.zoomInDisabled = true;
                 },
                 {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdZoomIn}, {kCmdFadeCurve1}},
        RuleCase{"zoomed_out_fully", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.geometry.zoomOutDisabled = true;
                 },
                 {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdZoomOut}, {kCmdFadeCurve1}},
        // Undone steps to redo: grey only while this window plays and the
        // step moves frames.
        RuleCase{"an_erase_to_redo", true,
                 [](Scene& s) {
                     s.doc.EraseFrames(0, 4);
                     s.doc.Undo();
                     Select(s, 10, 20);
                 },
                 {kCmdUndo, kCmdPlayStop, kCmdPlayPause}, {kCmdFadeCurve1}},
        RuleCase{"an_erase_to_redo_while_playing", true,
                 [](Scene& s) {
                     s.doc.EraseFrames(0, 4);
                     s.doc.Undo();
                     Select(s, 10, 20);
                     SetPlayState(s.first, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdUndo, kCmdRedo}}), {kCmdFadeCurve1, kCmdPlaySelected}},
        RuleCase{"a_fade_to_redo_while_playing", true,
                 [](Scene& s) {
                     s.doc.FadeIn(0, 9);
                     s.doc.Undo();
                     Select(s, 10, 20);
                     SetPlayState(s.first, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdUndo}}), {kCmdFadeCurve1, kCmdPlaySelected}},
        RuleCase{"curve_2", true, [](Scene& s) { s.doc.SetFadeCurve(1); },
                 Join({kOverASpan, {kCmdRedo, kCmdPlayStop, kCmdPlayPause}}), {kCmdFadeCurve2}},
        RuleCase{"curve_3", true, [](Scene& s) { s.doc.SetFadeCurve(2); },
                 Join({kOverASpan, {kCmdRedo, kCmdPlayStop, kCmdPlayPause}}), {kCmdFadeCurve3}},
        RuleCase{"curve_4", true, [](Scene& s) { s.doc.SetFadeCurve(3); },
                 Join({kOverASpan, {kCmdRedo, kCmdPlayStop, kCmdPlayPause}}), {kCmdFadeCurve4}}),
    [](const auto& p) { return std::string(p.param.name); });

// The lookup holds each command once, under its own identifier, and
// nothing else; an identifier no window handles finds nothing and runs
// nothing.
TEST(CommandLookup, EveryCommandOnceAndNothingElse) {
    std::set<int> ids;
    for (const EditorCommand* command : AllCommands()) {
        EXPECT_TRUE(ids.insert(command->Id()).second) << "twice: " << command->Id();
        EXPECT_EQ(FindCommand(command->Id()), command);
    }
    EXPECT_EQ(ids, std::set<int>(kEveryCommand.begin(), kEveryCommand.end()));

    Scene scene(true);
    EXPECT_EQ(FindCommand(0), nullptr);
    EXPECT_EQ(RunCommand(0, scene.Context()).outcome, CommandOutcome::NotEnabled);
}

}  // namespace
}  // namespace miravel
