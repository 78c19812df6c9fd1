#include "cli/cue_file.h"

#include "cli/command_line.h"
#include "cli/printable_text.h"
#include "operations/cue_sheet_file.h"

namespace miravel::cli {

bool ReadCueSheetFile(const char* command, const std::string& path, CueSheet& sheet) {
    Result<CueSheet> read = LoadCueSheet(path);
    if (read) {
        sheet = std::move(read).value();
        return true;
    }
    Fail(command, Printable(path) + ": " + read.failure().reason);
    return false;
}

bool WriteCueSheetFile(const char* command, const std::string& path, const std::string& text) {
    const Status written = SaveCueSheet(path, text);
    if (written) return true;
    Fail(command, "cannot write " + Printable(path) + ": " + written.failure().reason);
    return false;
}

}  // namespace miravel::cli
