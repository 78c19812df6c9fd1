// The decoded waveform in a real window: View > Waveform measures the
// file's peaks in the background and paints them as they arrive (quiet
// frames stay background, loud ones show a peak band with a darker RMS band
// inside), remembers the choice, and a gain step shows at once.  The peak
// cache goes to a scratch folder.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "document/audio_document.h"
#include "editor/command_ids.h"
#include "editor/waveform_display.h"
#include "mainframe/editor_session.h"
#include "mainframe/main_frame.h"
#include "settings/settings_store.h"
#include "tests/gui/gui_support.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_files.h"
#include "view/vortane_doc.h"
#include "view/vortane_view.h"
#include "view/waveform_canvas.h"
#include "view/window_services.h"

namespace miravel {
namespace {

using test::LetTheWindowsRun;
using test::PixelAt;
using test::RunProgram;
using test::ScratchDir;
using test::SendCommand;

wxImage Shot(wxWindow* canvas) {
    canvas->Update();
    return test::ClientPicture(*canvas);
}

TEST(GuiWaveform, ShowsTheDecodedPeaksAsTheyArriveAndFadesAtOnce) {
    ScratchDir dir;
    ::setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string wav = dir.File("tone.wav"), mp3 = dir.File("tone.mp3");
    // Two seconds of silence, then two of a loud tone.
    const std::string toneWav = dir.File("loud.wav");
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", toneWav, "synth", "2", "sine", "440", "vol",
                          "0.9"})
                  .exitStatus,
              0);
    ASSERT_EQ(RunProgram({"sox", toneWav, wav, "pad", "2", "0"}).exitStatus, 0);
    ASSERT_EQ(RunProgram({"lame", "--quiet", "-b", "128", wav, mp3}).exitStatus, 0);

    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    session.Template().SetSaveChangesQuestion([](const wxString&) { return wxID_NO; });
    session.MainFrame().SetSize(900, 420);
    session.MainFrame().Show();
    CVortaneDoc* doc = session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    LetTheWindowsRun(10);
    auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
    ASSERT_TRUE(view->IsInitialised());
    EXPECT_EQ(view->Display(), WaveformDisplay::LevelBars);
    EXPECT_EQ(view->Peaks(), nullptr);

    SendCommand(session.MainFrame(), kCmdShowWaveform);
    EXPECT_EQ(view->Display(), WaveformDisplay::Waveform);
    EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kWaveformDisplayValue, 0), 1);
    ASSERT_NE(view->Peaks(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!view->Peaks()->Complete() && std::chrono::steady_clock::now() < deadline) wxTheApp->Yield(true);
    ASSERT_TRUE(view->Peaks()->Complete());
    LetTheWindowsRun(10);

    const ViewGeometry& g = view->State().geometry;
    const AudioDocument& core = doc->Core();
    ASSERT_GT(core.GetFrameCount(), 150u);
    ASSERT_GT(g.visibleFrames, 150u);
    const WaveformBrushes& b = view->Brushes();
    const uint32_t quiet = 40, loud = 130;  // in the silence, in the tone
    ASSERT_TRUE(view->Peaks()->FrameFigures(core, loud));
    const WaveColumn column = WaveColumnFor(*view->Peaks()->FrameFigures(core, loud), g.drawH);
    ASSERT_LT(column.peakTop + 2, column.rmsTop);

    wxImage shot = Shot(view->Canvas());
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    shot.SaveFile("view_waveform.png", wxBITMAP_TYPE_PNG);  // left in the build folder for a look
    const int mid = g.drawH / 2;
    EXPECT_EQ(PixelAt(shot, FrameToX(g, quiet), mid), b.streamBackground.GetColour());
    EXPECT_EQ(PixelAt(shot, FrameToX(g, loud), mid), b.streamRms.GetColour());
    EXPECT_EQ(PixelAt(shot, FrameToX(g, loud), (column.peakTop + column.rmsTop) / 2), b.streamAmplitude.GetColour());
    EXPECT_EQ(PixelAt(shot, FrameToX(g, loud), column.peakTop / 2), b.streamBackground.GetColour());

    // A gain step over the tone lowers its columns at once: no new decode.
    doc->Core().GainDown(100, 150);
    LetTheWindowsRun(10);
    EXPECT_TRUE(view->Peaks()->Complete());
    const WaveColumn lowered = WaveColumnFor(*view->Peaks()->FrameFigures(core, loud), g.drawH);
    EXPECT_GT(lowered.peakTop, column.rmsTop);
    shot = Shot(view->Canvas());
    EXPECT_EQ(PixelAt(shot, FrameToX(g, loud), (column.peakTop + column.rmsTop) / 2), b.streamBackground.GetColour());

    // Back to the level bars: the worker is gone and the choice remembered.
    SendCommand(session.MainFrame(), kCmdShowLevelBars);
    EXPECT_EQ(view->Display(), WaveformDisplay::LevelBars);
    EXPECT_EQ(view->Peaks(), nullptr);
    EXPECT_EQ(settings.GetProfileInt(kSettingsSection, kWaveformDisplayValue, 1), 0);
    session.Documents().CloseDocuments(true);
}

TEST(GuiWaveform, ARememberedChoiceMeasuresOnOpenAndClosingStopsTheWorker) {
    ScratchDir dir;
    ::setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string mp3 = dir.File("long.mp3");
    ASSERT_TRUE(test::MakeSoundFile(mp3, {"120", "pinknoise", "vol", "0.5"}));

    SettingsStore settings{kSettingsInMemory};
    settings.WriteProfileInt(kSettingsSection, kWaveformDisplayValue, 1);
    EditorSession session(settings);
    session.MainFrame().Show();
    CVortaneDoc* doc = session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    LetTheWindowsRun(10);
    auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
    EXPECT_EQ(view->Display(), WaveformDisplay::Waveform);
    ASSERT_NE(view->Peaks(), nullptr);
    // Closed while the worker may still run: it is cancelled and joined,
    // and what it posted after reaches nobody.
    session.Documents().CloseDocuments(true);
    LetTheWindowsRun(10);
}

// Whether any row of column x shows something else than `colour`.
bool ColumnDiffersFrom(const wxImage& shot, int x, int height, const wxColour& colour) {
    for (int y = 0; y < height; ++y)
        if (PixelAt(shot, x, y) != colour) return true;
    return false;
}

// The main window's status bar, telling a test each text its message pane
// is given, as it is given.
class TellingStatusBar : public wxStatusBar {
public:
    TellingStatusBar(wxWindow* parent, std::function<void(const wxString&)> told)
        : wxStatusBar(parent), told_(std::move(told)) {}

protected:
    void DoUpdateStatusText(int number) override {
        wxStatusBar::DoUpdateStatusText(number);
        if (number == 0) told_(GetStatusText(0));
    }

private:
    std::function<void(const wxString&)> told_;
};

// While the waveform is measured the message pane says how far, and the
// frames not measured yet are hatched, unlike the empty strip past the end
// of the file; when it is done the pane is empty again.  A picture taken
// as the pane first tells of a part measured is kept as
// view_waveform_measuring.png.
TEST(GuiWaveform, MeasuringShowsHowFarAndHatchesWhatIsNotMeasuredYet) {
    ScratchDir dir;
    ::setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string mp3 = dir.File("five_minutes.mp3");
    // 11,500 frames: the measuring hands them over in three chunks.
    ASSERT_TRUE(test::MakeSoundFile(mp3, {"300", "sine", "220-880", "vol", "0.8"}));

    SettingsStore settings{kSettingsInMemory};
    EditorSession session(settings);
    CMainFrame& frame = session.MainFrame();
    frame.SetSize(900, 420);
    frame.Show();
    CVortaneDoc* doc = session.Open(mp3);
    ASSERT_NE(doc, nullptr);
    LetTheWindowsRun(10);
    auto* view = static_cast<CVortaneView*>(doc->GetFirstView());
    const ViewGeometry& g = view->State().geometry;
    // Zoomed out until the whole file and a strip past its end show.
    for (int i = 0; i < 20 && !(g.visibleFrames > g.lastFrame + 8); ++i) SendCommand(*view->GetFrame(), kCmdZoomOut);
    ASSERT_GT(g.visibleFrames, g.lastFrame + 8);
    const int endX = FrameToX(g, g.lastFrame) + 4;  // right of the last frame's column
    const int nearEndX = FrameToX(g, g.lastFrame - 100);
    const WaveformBrushes& b = view->Brushes();

    // The texts the pane is given, and the waveform as the first figure
    // short of 100 % is given.
    const wxString measuring = "Measuring the waveform... ";
    std::vector<wxString> told;
    std::optional<wxImage> partway;
    wxStatusBar* old = frame.GetStatusBar();
    auto* status = new TellingStatusBar(&frame, [&](const wxString& text) {
        told.push_back(text);
        long percent = -1;
        if (partway || !text.StartsWith(measuring) || !text.Mid(measuring.size()).BeforeFirst(' ').ToLong(&percent) ||
            percent <= 0 || percent >= 100)
            return;
        view->Canvas()->Update();
        partway = test::ClientPicture(*view->Canvas());
    });
    status->SetFieldsCount(old->GetFieldsCount());
    frame.SetStatusBar(status);
    old->Destroy();

    SendCommand(frame, kCmdShowWaveform);
    ASSERT_NE(view->Peaks(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!view->Peaks()->Complete() && std::chrono::steady_clock::now() < deadline) wxTheApp->Yield(true);
    ASSERT_TRUE(view->Peaks()->Complete());
    LetTheWindowsRun(10);

    wxString all;
    for (const wxString& text : told) all << "[" << text << "] ";
    ASSERT_TRUE(partway) << "the message pane was given: " << all;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    partway->SaveFile("view_waveform_measuring.png", wxBITMAP_TYPE_PNG);
    // Then: the last frames' columns hatched, the strip past the end empty.
    EXPECT_TRUE(ColumnDiffersFrom(*partway, nearEndX, g.drawH, b.streamBackground.GetColour()));
    EXPECT_FALSE(ColumnDiffersFrom(*partway, endX, g.drawH, b.streamBackground.GetColour()));
    // Done: the pane is emptied.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), wxString()) << all;
    EXPECT_EQ(status->GetStatusText(0), wxString());
    // Measured through: the last frames' column shows its peak band, with
    // background above it where the hatch was.
    view->Canvas()->Refresh();
    const wxImage done = Shot(view->Canvas());
    ASSERT_TRUE(view->Peaks()->FrameFigures(doc->Core(), g.lastFrame - 100));
    const WaveColumn last = WaveColumnFor(*view->Peaks()->FrameFigures(doc->Core(), g.lastFrame - 100), g.drawH);
    ASSERT_GT(last.peakTop, 4);
    for (int y = 0; y < last.peakTop - 1; ++y)
        EXPECT_EQ(PixelAt(done, nearEndX, y), b.streamBackground.GetColour()) << "row " << y;
    EXPECT_FALSE(ColumnDiffersFrom(done, endX, g.drawH, b.streamBackground.GetColour()));
    session.Documents().CloseDocuments(true);
}

}  // namespace
}  // namespace miravel
