// The editor's commands as the command line runs them: what a window asks
// in a dialog (the cue sheet to read or write, how and where to split) the
// subcommand sets here from its arguments before the command runs; a
// split's outcome is kept for the subcommand to report, and so are the
// files in a split's way that the arguments gave no leave to replace.
// Nothing that only a window shows is shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/command_input.h"

namespace miravel::cli {

struct ArgumentInput final : CommandInput {
    std::optional<std::string> cueSheetToRead;
    std::optional<std::string> cueSheetToWrite;
    std::optional<SplitChoice> split;
    // The last split's outcome, once it is over.
    std::optional<SplitOutcome> splitWritten;
    // The files a split would have replaced, without leave to (the
    // choice's SplitOptions::overwrite gives it).
    std::vector<std::string> notReplaced;

    std::optional<std::string> CueSheetToRead(const AudioDocument&) override { return cueSheetToRead; }
    std::optional<std::string> CueSheetToWrite(const AudioDocument&) override { return cueSheetToWrite; }
    std::optional<SplitChoice> SplitToWrite(const AudioDocument&) override { return split; }
    bool ReplaceFilesInTheWay(const std::string&, const std::vector<std::string>& names) override {
        notReplaced = names;
        return false;
    }
    void SplitWritten(const SplitOutcome& outcome, const SplitOptions&) override { splitWritten = outcome; }
};

}  // namespace miravel::cli
