// The silence, split and cue sheet commands in the window: the Edit menu's
// "Select next silence" and "Markers at silences" on a file with two
// silences, then File > Export cue sheet, Import cue sheet and Split
// through their dialogs (answered by wx's modal dialog hook, or, for the
// native file dialogs, by a command input of the test's own), with the
// files they write checked on disk; a split again into the same folder
// asks before it replaces the parts there.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/testing.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/audio_document.h"
#include "editor/commands.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "operations/cue_sheet.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "view/split_dialog.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/window_services.h"

// The split dialog answered: the way, the folder, OK.
template <>
class wxExpectModal<miravel::SplitDialog> : public wxExpectModalBase<miravel::SplitDialog> {
public:
    wxExpectModal(miravel::SplitWay way, const wxString& folder) : way_(way), folder_(folder) {}

protected:
    int OnInvoked(miravel::SplitDialog* dialog) const override {
        dialog->WayBox()->SetSelection(static_cast<int>(way_));
        dialog->FolderField()->SetPath(folder_);
        return wxID_OK;
    }

private:
    miravel::SplitWay way_;
    wxString folder_;
};

// A message box answered with `answer`, its message kept in `*message`.
class AnsweredMessage : public wxExpectModalBase<wxMessageDialog, AnsweredMessage> {
public:
    AnsweredMessage(int answer, wxString* message) : answer_(answer), message_(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *message_ = dialog->GetMessage();
        return answer_;
    }

private:
    int answer_;
    wxString* message_;
};

namespace miravel {
namespace {

using test::RunProgram;
using test::ScratchDir;
using test::SendCommand;

// A file dialog answered with `path`.
struct FileAnswer : CommandInput {
    explicit FileAnswer(std::string answer) : path(std::move(answer)) {}
    std::optional<std::string> CueSheetToRead(const AudioDocument&) override { return path; }
    std::optional<std::string> CueSheetToWrite(const AudioDocument&) override { return path; }
    std::string path;
};

bool Enabled(wxWindow& window, int command) {
    wxUpdateUIEvent event(WxIdOfCommand(command));
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
    return event.GetEnabled();
}

TEST(GuiSplitCue, SilencesMarkersCueSheetsAndSplitFromTheMenus) {
    ScratchDir dir;
    const std::string mp3 = dir.File("gaps.mp3");
    std::vector<std::string> join = {"sox", "-D"};
    const char* layout[][2] = {{"tone", "1.5"}, {"silence", "1.0"}, {"tone", "1.5"}, {"silence", "1.0"}, {"tone", "1.5"}};
    for (size_t i = 0; i < std::size(layout); ++i) {
        const std::string part = dir.File("p" + std::to_string(i) + ".wav");
        std::vector<std::string> make = {"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", part};
        if (std::string(layout[i][0]) == "tone")
            make.insert(make.end(), {"synth", layout[i][1], "sine", "440", "gain", "-6"});
        else
            make.insert(make.end(), {"trim", "0", layout[i][1]});
        ASSERT_EQ(RunProgram(make).exitStatus, 0);
        join.push_back(part);
    }
    join.push_back(dir.File("gaps.wav"));
    ASSERT_EQ(RunProgram(join).exitStatus, 0);
    ASSERT_EQ(RunProgram({"lame", "--quiet", "-b", "128", dir.File("gaps.wav"), mp3}).exitStatus, 0);

    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    session.MainFrame().Show();
    CVortaneDoc* doc = session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    wxTheApp->Yield();
    AudioDocument& core = doc->Core();
    static_cast<void>(core.Scan());  // the window has scanned already
    auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    wxWindow& window = *view->GetFrame();

    // The menus hold the commands.
    wxMenuBar* bar = session.MainFrame().GetMenuBar();
    for (int command :
         {kCmdSelectNextSilence, kCmdMarkersAtSilences, kCmdSplit, kCmdImportCueSheet, kCmdExportCueSheet})
        EXPECT_NE(bar->FindItem(WxIdOfCommand(command)), nullptr) << command;

    // Select next silence: the first, then the second.
    view->State().SetPlayhead(0);
    SendCommand(window, kCmdSelectNextSilence);
    const uint32_t firstStart = view->State().SelStart(), firstEnd = view->State().SelEnd();
    EXPECT_GT(firstEnd, firstStart + 20);  // about a second of frames
    SendCommand(window, kCmdSelectNextSilence);
    EXPECT_GT(view->State().SelStart(), firstEnd);

    // No markers: nothing to export yet.  Markers at silences: two.
    EXPECT_FALSE(Enabled(window, kCmdExportCueSheet));
    SendCommand(window, kCmdMarkersAtSilences);
    ASSERT_EQ(core.GetMarkerCount(), 2u);
    EXPECT_GT(core.GetMarkerPos(0), firstStart);
    EXPECT_LT(core.GetMarkerPos(0), firstEnd);

    // Export needs the markers saved with the file: saved as RIFF first.
    const std::string riff = dir.File("marked.wav");
    ASSERT_TRUE(core.OnSaveDocument(riff, OutputForm::Riff));
    ASSERT_TRUE(Enabled(window, kCmdExportCueSheet));
    const std::string cue = dir.File("marked.cue");
    // The menu asks for the sheet's file (cancelled here: a native file
    // dialog that is not shown has no path to give); answered, the command
    // writes it.
    wxTEST_DIALOG(SendCommand(window, kCmdExportCueSheet),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(cue), wxID_CANCEL));
    EXPECT_FALSE(std::filesystem::exists(cue));
    FileAnswer cueFile(cue);
    ASSERT_EQ(view->RunCommandWith(kCmdExportCueSheet, cueFile).outcome, CommandOutcome::Done);
    const Result<CueSheet> sheet = ParseCueSheet(test::ReadAllText(cue));
    ASSERT_TRUE(sheet.ok()) << sheet.failure().reason;
    EXPECT_EQ(sheet->file, "marked.wav");
    ASSERT_EQ(sheet->tracks.size(), 2u);

    // Import the sheet back after the markers are gone: the same frames.
    const std::vector<Marker> before = core.Markers();
    core.ReplaceMarkers({});
    wxTEST_DIALOG(SendCommand(window, kCmdImportCueSheet),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(cue), wxID_CANCEL));
    EXPECT_EQ(core.GetMarkerCount(), 0u);
    ASSERT_EQ(view->RunCommandWith(kCmdImportCueSheet, cueFile).outcome, CommandOutcome::Done);
    ASSERT_EQ(core.GetMarkerCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(core.GetMarkerPos(i), before[i].position);

    // A hostile sheet: one message, the markers as they were.
    const std::string hostile = dir.File("hostile.cue");
    std::ofstream(hostile) << "TRACK 01 AUDIO\nTITLE \"no end\nINDEX 01 00:00:00\n";
    FileAnswer hostileFile(hostile);
    wxTEST_DIALOG(EXPECT_EQ(view->RunCommandWith(kCmdImportCueSheet, hostileFile).outcome, CommandOutcome::Failed),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the cue sheet's error"));
    EXPECT_EQ(core.Markers().size(), 2u);

    // Split at the markers through the dialog: three parts in the folder,
    // then the summary.
    const std::string parts = dir.File("parts");
    wxTEST_DIALOG(SendCommand(window, kCmdSplit),
                  wxExpectModal<SplitDialog>(SplitWay::AtMarkers, wxString::FromUTF8(parts)),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the summary"));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(parts)) {
        EXPECT_EQ(entry.path().extension(), ".wav");
        ++files;
    }
    EXPECT_EQ(files, 3u);

    // The same split again: the window asks once whether the parts may
    // replace the files of their names, naming them; No leaves them as
    // they are, Yes replaces them and the summary follows.
    std::vector<std::string> names = test::FolderNames(parts);
    ASSERT_EQ(names.size(), 3u);
    const std::string first = parts + "/" + names[0];
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    test::WriteAll(first, old);
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_NO ? "no" : "yes");
        wxString question;
        if (answer == wxID_NO) {
            wxTEST_DIALOG(SendCommand(window, kCmdSplit),
                          wxExpectModal<SplitDialog>(SplitWay::AtMarkers, wxString::FromUTF8(parts)),
                          AnsweredMessage(answer, &question).Describe("the question"));
            EXPECT_TRUE(test::ReadAll(first) == old);
        } else {
            wxTEST_DIALOG(SendCommand(window, kCmdSplit),
                          wxExpectModal<SplitDialog>(SplitWay::AtMarkers, wxString::FromUTF8(parts)),
                          AnsweredMessage(answer, &question).Describe("the question"),
                          wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the summary"));
            EXPECT_FALSE(test::ReadAll(first) == old) << "the part was not replaced";
        }
        for (const std::string& name : names) EXPECT_TRUE(question.Contains(wxString::FromUTF8(name))) << question;
        EXPECT_EQ(test::FolderNames(parts), names);
    }

    // Leave nothing to ask about when the session closes the document.
    ASSERT_TRUE(core.OnSaveDocument(riff));
    doc->Modify(false);
}

}  // namespace
}  // namespace miravel
