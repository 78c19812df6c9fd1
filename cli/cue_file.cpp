#include "cli/cue_file.h"

#include "cli/command_line.h"
#include "cli/printable_text.h"
#include "operations/cue_sheet_file.h"

namespace miravel::cli {

bool ReadCueSheetFile(const char* command, const std::string& path, CueSheet& sheet) {
    std::string error;
    if (LoadCueSheet(path, sheet, error)) return true;
    Fail(command, Printable(path) + ": " + error);
    return false;
}

bool WriteCueSheetFile(const char* command, const std::string& path, const std::string& text) {
    std::string error;
    if (SaveCueSheet(path, text, error)) return true;
    Fail(command, "cannot write " + Printable(path) + ": " + error);
    return false;
}

}  // namespace miravel::cli
