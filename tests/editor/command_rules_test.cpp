// The enabling and check rules of every window command, through the states
// a window goes through: a collapsed and a real selection, stopped,
// playing, paused, a second window on the document, an empty document, a
// document with an undo step or a step to redo, loop on, the zoom limits,
// each fade curve, the waveform shown, and a saved file with and without
// markers; and the main window without a document window.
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
#include "tests/support/file_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_frames.h"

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
    kCmdMarkersAtSilences, kCmdSplit,
    kCmdImportCueSheet, kCmdExportCueSheet,
    kCmdShowLevelBars,  kCmdShowWaveform,
    kCmdHelpContents,   kCmdHelpTopics,
    kCmdHelpIndex,      kCmdAbout,
    kCmdConfiguration};

// The main window's own commands, which need no document window.
const std::set<int> kMainWindowCommands = {kCmdHelpContents, kCmdHelpTopics, kCmdHelpIndex, kCmdAbout,
                                           kCmdConfiguration};

const std::set<int> kPlayStarts = {kCmdPlayFromBeginning, kCmdPlayBehindSelection, kCmdPlaySelected,
                                   kCmdPlayUnselected,    kCmdPlayFromPosition,    kCmdPlayComplete};
// Disabled without frames.
const std::set<int> kNeedFrames = {kCmdSelectNextSilence, kCmdMarkersAtSilences, kCmdSplit, kCmdImportCueSheet};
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

// A file of 50 hand-built frames, written once.
const std::string& FileOfFrames() {
    static test::ScratchDir dir;
    static const std::string path = [] {
        const std::string p = dir.File("frames.mp3");
        test::WriteAll(p, test::BuildFrameRun(0, 50, [](int) { return test::TestFrame{}; }));
        return p;
    }();
    return path;
}

// The window under test, on a document of 100 frames or an empty one.
struct Scene {
    Source source{100};
    test::RecordingUserInterface ui;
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
                 Join({kOverASpan, {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"real_selection", true, [](Scene& s) { Select(s, 10, 20); },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause},
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"with_an_undo_step", true,
                 [](Scene& s) {
                     s.doc.EraseFrames(0, 4);
                     Select(s, 10, 20);
                 },
                 {kCmdExportCueSheet, kCmdRedo, kCmdPlayStop, kCmdPlayPause}, {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"playing_the_selection", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     SetPlayState(s.first, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlaySelected}},
        RuleCase{"playing_from_the_beginning", true, [](Scene& s) { SetPlayState(s.first, kPlayToSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayFromBeginning}},
        RuleCase{"playing_behind_the_selection", true, [](Scene& s) { SetPlayState(s.first, kPlayBehindSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayBehindSelection}},
        RuleCase{"playing_from_the_playhead", true, [](Scene& s) { SetPlayState(s.first, kPlayFromPlayhead); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayFromPosition}},
        RuleCase{"playing_everything", true, [](Scene& s) { SetPlayState(s.first, kPlayAll); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayComplete}},
        // Around the selection is ticked through both of its ranges.
        RuleCase{"playing_before_the_selection", true, [](Scene& s) { SetPlayState(s.first, kPlayAroundSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayUnselected}},
        RuleCase{"playing_after_the_selection", true, [](Scene& s) { SetPlayState(s.first, kPlayAfterSelection); },
                 Join({kOverASpan, kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayUnselected}},
        RuleCase{"paused", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.PlayModes().ForcePlayState(kPlayPaused, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayPause}},
        // A second window may not start a play; its stop and pause follow
        // its own play state, stopped, even while the first window plays.
        RuleCase{"second_window", true,
                 [](Scene& s) {
                     SetPlayState(s.first, kPlayAll);
                     s.window = &s.second;
                     Select(s, 10, 20);
                 },
                 Join({kPlayStarts, {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        // A selection over an empty document: only the automatic fade,
        // deleting a fade and the keys look at the frames.
        RuleCase{"empty_document", false, [](Scene& s) { Select(s, 0, 5); },
                 Join({kKeyCommands, kNeedFrames,
                       {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdFadeAuto,
                        kCmdFadeDelete}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"empty_document_collapsed", false, [](Scene&) {},
                 Join({kOverASpan, kKeyCommands, kNeedFrames,
                       {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        // Markers at silences needs room for one more marker.
        RuleCase{"markers_full", true,
                 [](Scene& s) {
                     for (uint32_t i = 0; i < kMaxMarkers; ++i) s.doc.Mark(i);
                     Select(s, 10, 20);
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdMarkersAtSilences},
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"loop_on", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.PlayModes().ToggleLoop();
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause},
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlayLoop}},
        RuleCase{"zoomed_in_fully", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.geometry.zoomInDisabled = true;
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdZoomIn},
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"zoomed_out_fully", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.geometry.zoomOutDisabled = true;
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause, kCmdZoomOut},
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        // Undone steps to redo: grey only while this window plays and the
        // step moves frames.
        RuleCase{"an_erase_to_redo", true,
                 [](Scene& s) {
                     s.doc.EraseFrames(0, 4);
                     s.doc.Undo();
                     Select(s, 10, 20);
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdPlayStop, kCmdPlayPause}, {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"an_erase_to_redo_while_playing", true,
                 [](Scene& s) {
                     s.doc.EraseFrames(0, 4);
                     s.doc.Undo();
                     Select(s, 10, 20);
                     SetPlayState(s.first, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo, kCmdRedo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlaySelected}},
        RuleCase{"a_fade_to_redo_while_playing", true,
                 [](Scene& s) {
                     s.doc.FadeIn(0, 9);
                     s.doc.Undo();
                     Select(s, 10, 20);
                     SetPlayState(s.first, kPlaySelection);
                 },
                 Join({kPlayheadKeys, {kCmdExportCueSheet, kCmdUndo}}),
                 {kCmdShowLevelBars, kCmdFadeCurve1, kCmdPlaySelected}},
        RuleCase{"curve_2", true, [](Scene& s) { s.doc.SetFadeCurve(1); },
                 Join({kOverASpan, {kCmdExportCueSheet, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdShowLevelBars, kCmdFadeCurve2}},
        RuleCase{"curve_3", true, [](Scene& s) { s.doc.SetFadeCurve(2); },
                 Join({kOverASpan, {kCmdExportCueSheet, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdShowLevelBars, kCmdFadeCurve3}},
        RuleCase{"curve_4", true, [](Scene& s) { s.doc.SetFadeCurve(3); },
                 Join({kOverASpan, {kCmdExportCueSheet, kCmdRedo, kCmdPlayStop, kCmdPlayPause}}),
                 {kCmdShowLevelBars, kCmdFadeCurve4}},
        // The display choice is ticked by the window's own state.
        RuleCase{"waveform_shown", true,
                 [](Scene& s) {
                     Select(s, 10, 20);
                     s.first.SetDisplay(WaveformDisplay::Waveform);
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause},
                 {kCmdShowWaveform, kCmdFadeCurve1}},
        // Export cue sheet needs markers and a file the sheet can name.
        RuleCase{"a_file_without_markers", false,
                 [](Scene& s) {
                     EXPECT_TRUE(s.doc.Load(FileOfFrames()));
                     Select(s, 10, 20);
                 },
                 {kCmdExportCueSheet, kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause},
                 {kCmdShowLevelBars, kCmdFadeCurve1}},
        RuleCase{"a_file_with_markers", false,
                 [](Scene& s) {
                     EXPECT_TRUE(s.doc.Load(FileOfFrames()));
                     s.doc.Mark(10);
                     Select(s, 10, 20);
                 },
                 {kCmdUndo, kCmdRedo, kCmdPlayStop, kCmdPlayPause}, {kCmdShowLevelBars, kCmdFadeCurve1}}),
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

// The main window without a document window runs its own commands, always
// enabled and never ticked, and nothing else: a document window's command
// has nothing to act on and is not run.
TEST(CommandLookup, WithoutADocumentWindowOnlyTheMainWindowsCommandsRun) {
    test::RecordingUserInterface ui;
    const CommandContext context(ui, NoCommandInput());
    for (int id : kEveryCommand) {
        SCOPED_TRACE(id);
        const EditorCommand* command = FindCommand(id);
        ASSERT_NE(command, nullptr);
        const bool mainWindow = kMainWindowCommands.count(id) == 1;
        EXPECT_EQ(command->NeedsDocumentWindow(), !mainWindow);
        if (mainWindow) {
            EXPECT_TRUE(command->IsEnabled(context));
            EXPECT_FALSE(command->IsChecked(context));
        }
        // Nothing answers here, so the main window's commands show nothing.
        EXPECT_EQ(RunCommand(id, context).outcome, mainWindow ? CommandOutcome::Ignored : CommandOutcome::NotEnabled);
    }
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace miravel
