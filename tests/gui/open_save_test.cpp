// The window's file workflow on real files: a file opens into a document
// window, the Save command writes what the document holds (checked with
// `miravel frames`, which scans the written file on its own), files the
// window cannot open or write give one message each and leave the document
// and the files on disk as they were, and closing a changed document asks
// once and does what the answer says; Save As writes the raw or the RIFF
// form as chosen.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "document/audio_document.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_ui.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"

namespace miravel {
namespace {

using test::RecordingUserInterface;
using test::FileSizeLimit;
using test::MakeSoundFile;
using test::RunProgram;
using test::ScratchDir;
using test::SendCommand;

// A 2-second tone through a real encoder: Layer III by lame, Layer II by
// twolame.
std::string MakeTone(const ScratchDir& dir, const std::string& name, bool layerTwo = false) {
    const std::string out = dir.File(name);
    EXPECT_TRUE(MakeSoundFile(out, {"2", "sine", "440"},
                              layerTwo ? std::vector<std::string>{"twolame", "--quiet", "-b", "192"}
                                       : test::kLame128));
    return out;
}

// The levels `miravel frames` reads from a file, one per frame.
std::vector<int> LevelsOnDisk(const std::string& path) {
    const auto r = RunProgram({MIRAVEL_CLI_PATH, "frames", path, "--json"});
    EXPECT_EQ(r.exitStatus, 0) << test::Describe(r);
    std::vector<int> levels;
    const std::string key = "\"level\":";
    for (size_t at = r.out.find(key); at != std::string::npos; at = r.out.find(key, at + 1))
        levels.push_back(std::stoi(r.out.substr(at + key.size())));
    return levels;
}

std::vector<int> LevelsInDocument(const AudioDocument& doc) {
    std::vector<int> levels;
    for (uint32_t i = 0; i < doc.GetFrameCount(); ++i) levels.push_back(doc.GetFrameDisplay(i) & 0x7FFF);
    return levels;
}

// A file's bytes; nothing for a path that holds no readable file.
std::vector<uint8_t> BytesAt(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return test::ReadAll(path);
}

size_t MessagesShown(RecordingUserInterface& ui) { return ui.messages.size() + ui.boxes.size(); }

struct Session {
    SettingsStore settings{kSettingsInMemory};
    RecordingUserInterface ui;
    std::vector<wxString> questions;  // names asked about on close
    int answer = wxID_NO;
    EditorSession session{settings, &ui};  // last: it goes first, asking while it closes
    Session() {
        session.MainFrame().Show();
        session.Template().SetSaveChangesQuestion([this](const wxString& name) {
            questions.push_back(name);
            return answer;
        });
    }
};

TEST(GuiOpenSave, SaveCommandWritesTheEditedDocument) {
    ScratchDir dir;
    const std::string mp3 = MakeTone(dir, "tone.mp3");
    Session s;
    CVortaneDoc* doc = s.session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetUserReadableName(), "tone.mp3");
    const uint32_t opened = doc->Core().GetFrameCount();
    ASSERT_GE(opened, 76u);
    EXPECT_EQ(LevelsInDocument(doc->Core()), LevelsOnDisk(mp3));
    EXPECT_FALSE(doc->IsModified());

    doc->Core().EraseFrames(10, 19);
    EXPECT_TRUE(doc->IsModified());
    const std::vector<int> edited = LevelsInDocument(doc->Core());
    ASSERT_EQ(edited.size(), opened - 10);

    SendCommand(s.session.MainFrame(), wxID_SAVE);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(MessagesShown(s.ui), 0u);
    EXPECT_EQ(LevelsOnDisk(mp3), edited);
    EXPECT_TRUE(s.questions.empty());
}

std::string InfoField(const std::string& path, const std::string& field) {
    const auto r = RunProgram({MIRAVEL_CLI_PATH, "info", path});
    const size_t at = r.out.find(field + ":");
    if (at == std::string::npos) return {};
    const size_t start = r.out.find_first_not_of(' ', at + field.size() + 1);
    return r.out.substr(start, r.out.find('\n', start) - start);
}

// Save As writes the form chosen in its dialog and the document keeps it
// for later saves; a save that fails leaves the form the document had.
TEST(GuiOpenSave, SaveAsWritesTheChosenForm) {
    ScratchDir dir;
    const std::string mp3 = MakeTone(dir, "tone.mp3");
    Session s;
    CVortaneDoc* doc = s.session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Core().Form(), OutputForm::Raw);
    const std::vector<int> levels = LevelsInDocument(doc->Core());

    const std::string wav = dir.File("copy.wav");
    ASSERT_TRUE(doc->SaveInForm(wav, false));
    EXPECT_EQ(InfoField(wav, "container").rfind("RIFF", 0), 0u) << InfoField(wav, "container");
    EXPECT_EQ(LevelsOnDisk(wav), levels);
    EXPECT_EQ(doc->GetUserReadableName(), "copy.wav");
    EXPECT_EQ(doc->Core().Form(), OutputForm::Riff);

    EXPECT_FALSE(doc->SaveInForm("/proc/copy.mp3", true));
    EXPECT_EQ(doc->Core().Form(), OutputForm::Riff);
    EXPECT_EQ(doc->GetFilename(), wav);

    const std::string raw = dir.File("again.mp3");
    ASSERT_TRUE(doc->SaveInForm(raw, true));
    EXPECT_EQ(InfoField(raw, "container"), "raw MPEG audio");
    EXPECT_EQ(LevelsOnDisk(raw), levels);
}

// A file the window cannot open: one message, no document window.
TEST(GuiOpenSave, FilesThatCannotBeOpenedGiveOneMessageEach) {
    struct Case {
        const char* name;
        std::function<std::string(const ScratchDir&)> make;
    };
    const Case cases[] = {
        {"missing", [](const ScratchDir& d) { return d.File("missing.mp3"); }},
        {"layer two", [](const ScratchDir& d) { return MakeTone(d, "tone.mp2", true); }},
        {"folder", [](const ScratchDir& d) { return d.Path(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = c.make(dir);
        const std::vector<uint8_t> before = BytesAt(path);
        Session s;
        CVortaneDoc* doc = s.session.Open(path);
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(MessagesShown(s.ui), 1u);
        if (doc) {
            EXPECT_EQ(doc->Core().GetFrameCount(), 0u);  // an empty document may stay, as it says
        }
        EXPECT_EQ(BytesAt(path), before);
    }
}

// A folder nobody can write into: a read-only folder of our own, unless
// this runs with the power to write there anyway, then /proc.
std::string UnwritableFolder(const ScratchDir& dir) {
    const std::string folder = dir.File("read-only");
    mkdir(folder.c_str(), 0555);
    const std::string probe = folder + "/probe";
    if (FILE* f = std::fopen(probe.c_str(), "w")) {
        std::fclose(f);
        unlink(probe.c_str());
        return "/proc";
    }
    return folder;
}

// A save the window cannot carry out: one message, the document keeps its
// changes and its name, the opened file is untouched and nothing appears at
// the target.
TEST(GuiOpenSave, FailedSavesGiveOneMessageAndKeepEverything) {
    struct Case {
        const char* name;
        std::function<std::string(const ScratchDir&)> target;  // empty: the opened file itself
        rlim_t sizeLimit;                                       // 0: none
    };
    const Case cases[] = {
        {"read-only folder", [](const ScratchDir& d) { return UnwritableFolder(d) + "/copy.mp3"; }, 0},
        {"disk full", [](const ScratchDir&) { return std::string(); }, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string mp3 = MakeTone(dir, "tone.mp3");
        const std::vector<uint8_t> original = BytesAt(mp3);
        Session s;
        CVortaneDoc* doc = s.session.Open(mp3);
        ASSERT_NE(doc, nullptr);
        doc->Core().EraseFrames(0, 4);
        const std::vector<int> edited = LevelsInDocument(doc->Core());
        const std::string target = c.target(dir).empty() ? mp3 : c.target(dir);
        bool saved = true;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit) limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
            saved = doc->OnSaveDocument(target);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(MessagesShown(s.ui), 1u);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetFilename(), mp3);
        EXPECT_EQ(LevelsInDocument(doc->Core()), edited);
        EXPECT_EQ(BytesAt(mp3), original);
        if (target != mp3) {
            EXPECT_NE(access(target.c_str(), F_OK), 0);
        }
        s.answer = wxID_NO;  // let the session close without saving
    }
}

// Closing a changed document asks once: Yes saves first, No discards the
// changes, Cancel keeps the window.
TEST(GuiOpenSave, ClosingAChangedDocumentAsksOnceAndFollowsTheAnswer) {
    struct Case {
        int answer;
        bool closes;
        bool fileChanges;
    };
    const Case cases[] = {{wxID_YES, true, true}, {wxID_NO, true, false}, {wxID_CANCEL, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScratchDir dir;
        const std::string mp3 = MakeTone(dir, "tone.mp3");
        const std::vector<uint8_t> original = BytesAt(mp3);
        Session s;
        CVortaneDoc* doc = s.session.Open(mp3);
        ASSERT_NE(doc, nullptr);
        doc->Core().EraseFrames(0, 9);
        s.answer = c.answer;
        const bool closed = s.session.Documents().CloseDocument(doc);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(s.questions.size(), 1u);
        EXPECT_EQ(s.session.Documents().GetDocuments().empty(), c.closes);
        EXPECT_EQ(BytesAt(mp3) != original, c.fileChanges);
        s.answer = wxID_NO;
    }
}

// Answers the window's questions with `answer`, keeping their texts, and
// counts the Save As dialogs that open, cancelling each.
class AnswerAndCancelSaveAs : public wxModalDialogHook {
public:
    explicit AnswerAndCancelSaveAs(int answer) : answer_(answer) { Register(); }
    ~AnswerAndCancelSaveAs() override { Unregister(); }
    AnswerAndCancelSaveAs(const AnswerAndCancelSaveAs&) = delete;
    AnswerAndCancelSaveAs& operator=(const AnswerAndCancelSaveAs&) = delete;
    std::vector<wxString> questions;
    int saveAsDialogs = 0;
    int otherDialogs = 0;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* question = dynamic_cast<wxMessageDialog*>(dialog)) {
            questions.push_back(question->GetMessage());
            return answer_;
        }
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (files && files->GetMessage() == "Save As" && (files->GetWindowStyle() & wxFD_SAVE)) {
            ++saveAsDialogs;
            return wxID_CANCEL;
        }
        ++otherDialogs;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    int answer_;
};

// The Save command on a document whose file was deleted or moved away while
// it was open: no message about a file that cannot be found, but the
// question whether to save under another name; No saves nothing, Yes
// opens the Save As dialog.  Nothing makes the file anew, the document
// keeps its changes, and a save under another name writes them.
TEST(GuiOpenSave, SavingAFileGoneWhileOpenAsksForAnotherName) {
    const struct {
        const char* name;
        bool deleted;  // else moved away
        int answer;
    } cases[] = {{"deleted, No", true, wxID_NO}, {"deleted, Yes", true, wxID_YES}, {"moved away, Yes", false, wxID_YES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string mp3 = MakeTone(dir, "tone.mp3");
        Session s;
        CVortaneDoc* doc = s.session.Open(mp3);
        ASSERT_NE(doc, nullptr);
        doc->Core().EraseFrames(10, 19);
        const std::vector<int> edited = LevelsInDocument(doc->Core());
        if (c.deleted)
            ASSERT_EQ(unlink(mp3.c_str()), 0);
        else
            ASSERT_EQ(rename(mp3.c_str(), dir.File("away.mp3").c_str()), 0);

        AnswerAndCancelSaveAs dialogs(c.answer);
        SendCommand(s.session.MainFrame(), wxID_SAVE);
        EXPECT_EQ(MessagesShown(s.ui), 0u);
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0], "The file " + mp3 +
                                            " was deleted or moved away while it was open.\n\nSave the document "
                                            "under another name?");
        EXPECT_EQ(dialogs.saveAsDialogs, c.answer == wxID_YES ? 1 : 0);
        EXPECT_EQ(dialogs.otherDialogs, 0);
        EXPECT_NE(access(mp3.c_str(), F_OK), 0) << "the file was made anew";
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetFilename(), mp3);

        const std::string other = dir.File("other.mp3");
        ASSERT_TRUE(doc->SaveInForm(other, true));
        EXPECT_EQ(LevelsOnDisk(other), edited);
        EXPECT_EQ(MessagesShown(s.ui), 0u);
    }
}

}  // namespace
}  // namespace miravel
