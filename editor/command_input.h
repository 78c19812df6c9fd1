// What a command asks of whoever runs it, beyond the document and the
// window: the values a dialog or the command line supplies (the cue sheet
// to read or to write, how and where to split), and the things only a
// window can show (the waveform's display, help, the About box, the
// configuration dialog), and whether a split may replace the files in its
// way.  A command reaches it through its context
// (editor/commands.h).  The window answers with its dialogs, `miravel
// edit` and `miravel split` with their arguments; whatever is not
// overridden supplies nothing and shows nothing, which is what
// NoCommandInput() does throughout.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "operations/split_writer.h"
#include "editor/waveform_display.h"

namespace miravel {

class AudioDocument;
class SettingsStore;

// How File > Split cuts and where the parts go.
struct SplitChoice {
    SplitRequest request;
    SplitOptions options;
    // What each part's document reads (the Keep tags setting); null: the
    // defaults.
    const SettingsStore* settings = nullptr;
};

// The Help menu's three ways into the help book.
enum class HelpRequest {
    StartPage,  // Help > Contents: the book's first page
    Contents,   // Help > Topics: the book's table of contents
    Index,      // Help > Index: the book's index
};

class CommandInput {
public:
    virtual ~CommandInput() = default;

    // --- Values; nothing: none was given (the user cancelled) ---
    // The cue sheet file whose tracks become the markers (Import cue sheet).
    virtual std::optional<std::string> CueSheetToRead(const AudioDocument&) { return std::nullopt; }
    // The file the markers are written to as a cue sheet (Export cue sheet).
    virtual std::optional<std::string> CueSheetToWrite(const AudioDocument&) { return std::nullopt; }
    // How to cut the document and where its parts go (Split).
    virtual std::optional<SplitChoice> SplitToWrite(const AudioDocument&) { return std::nullopt; }
    // Whether the parts may replace the files that stand in `folder` under
    // their names, letter case aside (`names`, as the folder holds them, in
    // the order of the parts; never empty): asked once, before any part is
    // written, unless the choice allows it already.  False: the split does
    // not begin.
    virtual bool ReplaceFilesInTheWay(const std::string& /*folder*/, const std::vector<std::string>& /*names*/) {
        return false;
    }
    // A split's parts are planned, `parts` of them, and their writing
    // begins; then it is called before each part and once at the end with
    // the parts done (SplitProgress: false stops it before the next part),
    // and it is over with the parts put in place and whether all were
    // (SplitWritten).
    virtual void SplitBegins(size_t /*parts*/) {}
    virtual bool SplitProgress(size_t /*done*/, size_t /*total*/) { return true; }
    virtual void SplitWritten(const SplitOutcome&, const SplitOptions&) {}

    // --- What only a window shows; false: nothing was shown ---
    // The window's frames drawn as `display` (already the window state's
    // choice) from now on, and the choice kept for the next window.
    virtual void ShowDisplay(WaveformDisplay) {}
    virtual bool ShowHelp(HelpRequest) { return false; }
    virtual bool ShowAbout() { return false; }
    virtual bool ShowConfiguration() { return false; }
};

// Supplies nothing and shows nothing; for contexts that nobody answers.
CommandInput& NoCommandInput();

}  // namespace miravel
