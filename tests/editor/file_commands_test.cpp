// The commands that ask their command input, on a file of hand-built
// frames: Import cue sheet (a sheet that fits, one that does not, one that
// cannot be read, none chosen), Export cue sheet (a changed document told to
// save first without being asked for a file, a sheet written for the
// saved file, a folder that is not there), Split (the parts written with
// the input told of their progress and outcome, nothing to cut at, a stop
// midway, none chosen, files in its way replaced only when the input
// says so), the display choice, and the main window's
// commands asking the input what to show.  Failures come back in the
// result for the caller to tell, never through the user interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/audio_document.h"
#include "document/frame_clipboard.h"
#include "editor/commands.h"
#include "operations/cue_sheet.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::Exists;
using test::FolderNames;
using test::WriteAll;

// Answers as a test chooses and records what it was asked to show.
struct Answers : CommandInput {
    std::optional<std::string> read, write;
    std::optional<SplitChoice> split;
    bool replace = false;          // the answer to whether files in a split's way may be replaced
    size_t stopAtPart = SIZE_MAX;  // SplitProgress answers false from this part on

    std::vector<std::pair<std::string, std::vector<std::string>>> replaceAsked;  // folder, names

    std::vector<size_t> begun;
    std::vector<std::pair<size_t, size_t>> progress;
    std::optional<SplitOutcome> written;
    std::vector<WaveformDisplay> displays;
    std::vector<HelpRequest> help;
    int abouts = 0, configurations = 0;

    std::optional<std::string> CueSheetToRead(const AudioDocument&) override { return read; }
    std::optional<std::string> CueSheetToWrite(const AudioDocument&) override { return write; }
    std::optional<SplitChoice> SplitToWrite(const AudioDocument&) override { return split; }
    bool ReplaceFilesInTheWay(const std::string& folder, const std::vector<std::string>& names) override {
        replaceAsked.emplace_back(folder, names);
        return replace;
    }
    void SplitBegins(size_t parts) override { begun.push_back(parts); }
    bool SplitProgress(size_t done, size_t total) override {
        progress.emplace_back(done, total);
        return done < stopAtPart;
    }
    void SplitWritten(const SplitOutcome& outcome, const SplitOptions&) override { written = outcome; }
    void ShowDisplay(WaveformDisplay display) override { displays.push_back(display); }
    bool ShowHelp(HelpRequest request) override {
        help.push_back(request);
        return true;
    }
    bool ShowAbout() override {
        ++abouts;
        return true;
    }
    bool ShowConfiguration() override {
        ++configurations;
        return true;
    }
};

// 200 frames of 26 ms (MPEG-1 Layer III at 44.1 kHz) in a raw file.
class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(source_, test::BuildFrameRun(0, 200, [](int) { return test::TestFrame{}; }));
        ASSERT_TRUE(doc_.Load(source_));
        ASSERT_EQ(doc_.GetFrameCount(), 200u);
    }

    CommandContext Context() { return {doc_, window_, clipboard_, ui_, answers_}; }
    CommandResult Run(int id) { return RunCommand(id, Context()); }
    std::string Sheet(const std::string& name, const std::string& text) {
        const std::string path = dir_.File(name);
        WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
        return path;
    }
    std::vector<uint32_t> MarkerPositions() const {
        std::vector<uint32_t> p;
        for (const Marker& m : doc_.Markers()) p.push_back(m.position);
        return p;
    }
    // Markers at frames 50 and 120, saved with the frames as a RIFF file:
    // a document as it stands on the disk.
    void SaveWithMarkers() {
        doc_.ReplaceMarkers({Marker{50}, Marker{120}});
        ASSERT_TRUE(doc_.OnSaveDocument(dir_.File("marked.wav"), OutputForm::Riff).ok());
        ASSERT_FALSE(doc_.IsModified());
    }

    test::ScratchDir dir_;
    const std::string source_ = dir_.File("source.mp3");
    test::RecordingUserInterface ui_;
    FrameClipboard clipboard_;
    AudioDocument doc_{ui_, nullptr, &clipboard_};
    EditorWindowState window_{&doc_};
    Answers answers_;
};

// The whole sheet or nothing: the marker at frame 5 stays unless the sheet
// replaces every marker.
TEST_F(FileCommands, ImportCueSheetReplacesTheMarkersWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // nothing: no such file
        bool answered;
        CommandOutcome outcome;
        FailureKind kind;  // of a failure
    };
    const std::string fits = "FILE \"source.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:02:00\n";
    const Case cases[] = {
        {"none_chosen", fits, false, CommandOutcome::Ignored, {}},
        {"past_the_end", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 09:00:00\n", true,
         CommandOutcome::Failed, FailureKind::Refused},
        {"unreadable", "TRACK 01 AUDIO\nTITLE \"no end\nINDEX 01 00:00:00\n", true, CommandOutcome::Failed,
         FailureKind::BadInput},
        {"missing", std::nullopt, true, CommandOutcome::Failed, FailureKind::BadInput},
        {"fits", fits, true, CommandOutcome::Done, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_.ReplaceMarkers({Marker{5}});
        const std::string path = c.text ? Sheet(std::string(c.name) + ".cue", *c.text) : dir_.File("none.cue");
        answers_.read = c.answered ? std::optional(path) : std::nullopt;
        const CommandResult r = Run(kCmdImportCueSheet);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_FALSE(r.redrawWindow);
        if (c.outcome == CommandOutcome::Failed) {
            ASSERT_TRUE(r.failure);
            EXPECT_EQ(r.failure->kind, c.kind);
            EXPECT_EQ(r.failure->message, kStrCueSheetUnreadable);
            EXPECT_EQ(r.failure->argument, path);
            EXPECT_FALSE(r.failure->reason.empty());
            EXPECT_EQ(r.icon, MessageIcon::Exclamation);
        } else {
            EXPECT_FALSE(r.failure);
        }
        const std::vector<uint32_t> expected = c.outcome == CommandOutcome::Done
                                                   ? std::vector<uint32_t>{0, FrameAtMs(doc_, 2000)}
                                                   : std::vector<uint32_t>{5};
        EXPECT_EQ(MarkerPositions(), expected);
    }
    ASSERT_EQ(doc_.Markers().size(), 2u);
    EXPECT_STREQ(doc_.Markers()[1].name, "Two");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(FileCommands, ExportCueSheetWritesTheSheetOfTheSavedFile) {
    const std::string sheet = dir_.File("out.cue");
    answers_.write = sheet;

    // Changed since the save: the user is told to save first, and no file
    // is asked for or written.
    doc_.ReplaceMarkers({Marker{50}});
    ASSERT_TRUE(doc_.IsModified());
    CommandResult r = Run(kCmdExportCueSheet);
    EXPECT_EQ(r.outcome, CommandOutcome::Refused);
    EXPECT_FALSE(Exists(sheet));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].id, kStrSaveBeforeCueSheet);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Information);
    ui_.messages.clear();

    SaveWithMarkers();
    answers_.write = std::nullopt;
    EXPECT_EQ(Run(kCmdExportCueSheet).outcome, CommandOutcome::Ignored) << "no file chosen";

    answers_.write = sheet;
    r = Run(kCmdExportCueSheet);
    EXPECT_EQ(r.outcome, CommandOutcome::Done);
    const std::vector<uint8_t> bytes = test::ReadAll(sheet);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), WriteCueSheet(doc_, "marked.wav"));

    const std::string nowhere = dir_.File("no folder/out.cue");
    answers_.write = nowhere;
    r = Run(kCmdExportCueSheet);
    EXPECT_EQ(r.outcome, CommandOutcome::Failed);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->message, kStrCannotWrite);
    EXPECT_EQ(r.failure->argument, nowhere);
    EXPECT_FALSE(r.failure->reason.empty());
    EXPECT_EQ(r.icon, MessageIcon::Warning);
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(FileCommands, SplitWritesThePartsAndTellsTheInputHowItGoes) {
    EXPECT_EQ(Run(kCmdSplit).outcome, CommandOutcome::Ignored) << "nothing chosen";

    // No markers to cut at: nothing begins.
    const std::string parts = dir_.File("parts");
    answers_.split = SplitChoice{};
    answers_.split->options.folder = parts;
    CommandResult r = Run(kCmdSplit);
    EXPECT_EQ(r.outcome, CommandOutcome::Failed);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->message, kStrSplitFailed);
    EXPECT_EQ(r.failure->argument, source_);
    EXPECT_TRUE(answers_.begun.empty());
    EXPECT_FALSE(answers_.written);

    // Stopped before the second part: the folder stays empty.
    doc_.ReplaceMarkers({Marker{50}, Marker{120}});
    answers_.stopAtPart = 1;
    r = Run(kCmdSplit);
    EXPECT_EQ(r.outcome, CommandOutcome::Failed);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->message, kStrSplitFailed);
    EXPECT_EQ(answers_.begun, std::vector<size_t>{3});
    ASSERT_TRUE(answers_.written);
    EXPECT_FALSE(answers_.written->status.ok());
    EXPECT_TRUE(answers_.written->written.empty());
    EXPECT_TRUE(FolderNames(parts).empty());

    answers_ = Answers{};
    answers_.split = SplitChoice{};
    answers_.split->options.folder = parts;
    answers_.split->options.pattern = "{n}";
    r = Run(kCmdSplit);
    EXPECT_EQ(r.outcome, CommandOutcome::Done);
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(answers_.begun, std::vector<size_t>{3});
    const std::vector<std::pair<size_t, size_t>> progress = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(answers_.progress, progress);
    ASSERT_TRUE(answers_.written);
    EXPECT_TRUE(answers_.written->status.ok());
    ASSERT_EQ(answers_.written->written.size(), 3u);
    for (const std::string& part : answers_.written->written) EXPECT_TRUE(Exists(part)) << part;
    EXPECT_EQ(FolderNames(parts).size(), 3u);
    EXPECT_EQ(doc_.GetFrameCount(), 200u) << "the document itself stays whole";
}

// Files under the parts' names, letter case aside: the input is asked once
// before anything is written, naming them as the folder holds them; a no
// leaves the folder as it was, a yes lets the parts replace them.  A choice
// that allows it already, or a folder without such files, asks nothing.
TEST_F(FileCommands, SplitAsksOnceBeforeReplacingFilesInItsWay) {
    doc_.ReplaceMarkers({Marker{50}, Marker{120}});  // parts 01.mp3, 02.mp3, 03.mp3
    const std::string parts = dir_.File("parts");
    ASSERT_TRUE(std::filesystem::create_directory(parts));
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteAll(parts + "/02.MP3", old);
    WriteAll(parts + "/03.mp3", old);
    const std::vector<std::string> inTheWay = {"02.MP3", "03.mp3"};
    const auto choose = [&](const std::string& folder, bool overwrite) {
        answers_ = Answers{};
        answers_.split = SplitChoice{};
        answers_.split->options.folder = folder;
        answers_.split->options.pattern = "{n}";
        answers_.split->options.overwrite = overwrite;
    };

    choose(parts, false);
    answers_.replace = false;
    CommandResult r = Run(kCmdSplit);
    EXPECT_EQ(r.outcome, CommandOutcome::Refused);
    EXPECT_FALSE(r.failure);
    ASSERT_EQ(answers_.replaceAsked.size(), 1u);
    EXPECT_EQ(answers_.replaceAsked[0].first, parts);
    EXPECT_EQ(answers_.replaceAsked[0].second, inTheWay);
    EXPECT_TRUE(answers_.begun.empty());
    EXPECT_FALSE(answers_.written);
    EXPECT_EQ(FolderNames(parts), inTheWay);
    EXPECT_TRUE(test::ReadAll(parts + "/03.mp3") == old);

    choose(parts, false);
    answers_.replace = true;
    r = Run(kCmdSplit);
    EXPECT_EQ(r.outcome, CommandOutcome::Done);
    ASSERT_EQ(answers_.replaceAsked.size(), 1u);
    EXPECT_EQ(answers_.replaceAsked[0].second, inTheWay);
    ASSERT_TRUE(answers_.written);
    EXPECT_EQ(answers_.written->written.size(), 3u);
    EXPECT_FALSE(test::ReadAll(parts + "/03.mp3") == old) << "03.mp3 was not replaced";

    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "allowed by the choice" : "nothing in the way");
        choose(overwrite ? parts : dir_.File("fresh parts"), overwrite);
        EXPECT_EQ(Run(kCmdSplit).outcome, CommandOutcome::Done);
        EXPECT_TRUE(answers_.replaceAsked.empty());
    }
}

TEST_F(FileCommands, TheDisplayChoiceIsTheWindowsAndTheInputShowsIt) {
    EXPECT_TRUE(FindCommand(kCmdShowLevelBars)->IsChecked(Context()));
    EXPECT_EQ(Run(kCmdShowWaveform).outcome, CommandOutcome::Done);
    EXPECT_EQ(window_.Display(), WaveformDisplay::Waveform);
    EXPECT_TRUE(FindCommand(kCmdShowWaveform)->IsChecked(Context()));
    EXPECT_FALSE(FindCommand(kCmdShowLevelBars)->IsChecked(Context()));
    EXPECT_EQ(Run(kCmdShowLevelBars).outcome, CommandOutcome::Done);
    EXPECT_EQ(window_.Display(), WaveformDisplay::LevelBars);
    EXPECT_EQ(answers_.displays, (std::vector<WaveformDisplay>{WaveformDisplay::Waveform, WaveformDisplay::LevelBars}));
}

// Each asks the input to show its own thing, once; without a document
// window as with one.
TEST_F(FileCommands, TheMainWindowsCommandsAskTheInputToShowTheirs) {
    const CommandContext withoutWindow(ui_, answers_);
    for (int id : {kCmdHelpContents, kCmdHelpTopics, kCmdHelpIndex, kCmdAbout, kCmdConfiguration})
        EXPECT_EQ(RunCommand(id, withoutWindow).outcome, CommandOutcome::Done) << id;
    EXPECT_EQ(answers_.help, (std::vector<HelpRequest>{HelpRequest::StartPage, HelpRequest::Contents,
                                                       HelpRequest::Index}));
    EXPECT_EQ(answers_.abouts, 1);
    EXPECT_EQ(answers_.configurations, 1);
    EXPECT_EQ(Run(kCmdAbout).outcome, CommandOutcome::Done);
    EXPECT_EQ(answers_.abouts, 2);
}

}  // namespace
}  // namespace miravel
