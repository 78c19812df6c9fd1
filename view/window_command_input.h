// What a document window answers when its commands ask (editor/
// command_input.h): the file dialogs of File > Import cue sheet and Export
// cue sheet, the Split dialog, the question whether the parts may replace
// the files in their way, the split's progress window and its summary, and
// View > Level bars or Waveform drawn and kept in the
// settings.  What the commands do with the answers, and when each may run,
// is the editor layer's; this only asks and shows.  Help, About and the
// configuration dialog are the main window's (mainframe/help_commands.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/command_input.h"

class wxProgressDialog;

namespace miravel {

class CVortaneView;

class WindowCommandInput final : public CommandInput {
public:
    explicit WindowCommandInput(CVortaneView& view);
    ~WindowCommandInput() override;
    WindowCommandInput(const WindowCommandInput&) = delete;
    WindowCommandInput& operator=(const WindowCommandInput&) = delete;

    std::optional<std::string> CueSheetToRead(const AudioDocument& document) override;
    std::optional<std::string> CueSheetToWrite(const AudioDocument& document) override;
    std::optional<SplitChoice> SplitToWrite(const AudioDocument& document) override;
    // Asks in a message box, naming the files (the first ten of them).
    bool ReplaceFilesInTheWay(const std::string& folder, const std::vector<std::string>& names) override;
    void SplitBegins(size_t parts) override;
    bool SplitProgress(size_t done, size_t total) override;
    // Hides the progress window and, when every part was written, shows
    // how many went where.
    void SplitWritten(const SplitOutcome& outcome, const SplitOptions& options) override;
    void ShowDisplay(WaveformDisplay display) override;

private:
    CVortaneView& view_;
    std::unique_ptr<wxProgressDialog> progress_;  // while a split writes its parts
};

}  // namespace miravel
