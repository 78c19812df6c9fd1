// File > Split, Import cue sheet and Export cue sheet.  Their enabling
// rules are the split writer's (CanSplit, CanImportCueSheet,
// CanExportCueSheet); what they need to know (the sheet's file, how and
// where to split) comes from the command input, which the window answers
// with its dialogs and the command line with its arguments.  A failure
// comes back in the result: the window shows the message it names, the
// command line words its own line.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/audio_document.h"
#include "editor/command_groups.h"
#include "operations/cue_sheet.h"
#include "operations/cue_sheet_file.h"
#include "operations/split_writer.h"
#include "resources/user_interface.h"

namespace miravel {

namespace {

constexpr CommandResult kDone{CommandOutcome::Done, false};
constexpr CommandResult kIgnored{CommandOutcome::Ignored, false};

CommandResult Failed(Failure failure, MessageIcon icon) {
    CommandResult result{CommandOutcome::Failed, false};
    result.failure = std::move(failure);
    result.icon = icon;
    return result;
}

// Cuts the document into parts and writes them, one file each.  Files that
// stand under the parts' names are replaced only when the choice allows it
// or the input, asked once, says so; otherwise nothing begins.  The parts
// put in place before a failure stay there (see WriteParts); the input
// learns which they are.
class SplitCommand final : public EditorCommand {
public:
    SplitCommand() : EditorCommand(kCmdSplit) {}
    bool IsEnabled(const CommandContext& c) const override { return CanSplit(*c.document); }
    CommandResult Execute(const CommandContext& c) const override {
        const AudioDocument& doc = *c.document;
        std::optional<SplitChoice> choice = c.input.SplitToWrite(doc);
        if (!choice) return kIgnored;
        Result<std::vector<PartPlan>> parts = PlanSplit(doc, choice->request);
        if (!parts)
            return Failed(std::move(parts).failure().Told(kStrSplitFailed, doc.Path()), MessageIcon::Exclamation);
        SplitOptions& options = choice->options;
        if (!options.overwrite) {
            const std::vector<std::string> inTheWay = FilesInTheWay(doc, *parts, options);
            if (!inTheWay.empty()) {
                if (!c.input.ReplaceFilesInTheWay(options.folder, inTheWay)) return {CommandOutcome::Refused, false};
                options.overwrite = true;
            }
        }
        c.input.SplitBegins(parts->size());
        const SplitOutcome outcome =
            WriteParts(doc, *parts, options, c.ui, choice->settings,
                       [&](size_t done, size_t total) { return c.input.SplitProgress(done, total); });
        c.input.SplitWritten(outcome, options);
        if (!outcome.status)
            return Failed(Failure(outcome.status.failure()).Told(kStrSplitFailed, doc.Path()),
                          MessageIcon::Exclamation);
        return kDone;
    }
};

// Replaces the markers by the tracks of a cue sheet, whole or not at all.
// A sheet that cannot be read or parsed fails as bad input; one that reads
// but does not fit the document (a track past its end, more tracks than a
// document holds markers) is refused.
class ImportCueSheetCommand final : public EditorCommand {
public:
    ImportCueSheetCommand() : EditorCommand(kCmdImportCueSheet) {}
    bool IsEnabled(const CommandContext& c) const override { return CanImportCueSheet(*c.document); }
    CommandResult Execute(const CommandContext& c) const override {
        AudioDocument& doc = *c.document;
        const std::optional<std::string> path = c.input.CueSheetToRead(doc);
        if (!path) return kIgnored;
        Result<CueSheet> sheet = LoadCueSheet(*path);
        if (!sheet) {
            // Whatever kept the sheet from being read, it is no sheet.
            Failure failure = std::move(sheet).failure();
            failure.kind = FailureKind::BadInput;
            return Failed(std::move(failure).Told(kStrCueSheetUnreadable, *path), MessageIcon::Exclamation);
        }
        Result<std::vector<Marker>> markers = CueSheetMarkers(*sheet, doc);
        if (!markers) {
            Failure failure = std::move(markers).failure();
            failure.kind = FailureKind::Refused;
            return Failed(std::move(failure).Told(kStrCueSheetUnreadable, *path), MessageIcon::Exclamation);
        }
        doc.ReplaceMarkers(std::move(markers).value());
        return kDone;
    }
};

// Writes the markers as a cue sheet for the document's file, which must be
// saved as it stands: the sheet names the file and its times.
class ExportCueSheetCommand final : public EditorCommand {
public:
    ExportCueSheetCommand() : EditorCommand(kCmdExportCueSheet) {}
    bool IsEnabled(const CommandContext& c) const override { return CanExportCueSheet(*c.document); }
    CommandResult Execute(const CommandContext& c) const override {
        const AudioDocument& doc = *c.document;
        if (doc.IsModified()) {
            c.ui.ShowMessage(kStrSaveBeforeCueSheet, doc.Path(), MessageIcon::Information);
            return {CommandOutcome::Refused, false};
        }
        const std::optional<std::string> path = c.input.CueSheetToWrite(doc);
        if (!path) return kIgnored;
        const std::string fileName = std::filesystem::path(doc.Path()).filename().string();
        Status saved = SaveCueSheet(*path, WriteCueSheet(doc, fileName));
        if (!saved) return Failed(std::move(saved).failure().Told(kStrCannotWrite, *path), MessageIcon::Warning);
        return kDone;
    }
};

const SplitCommand kSplit;
const ImportCueSheetCommand kImportCueSheet;
const ExportCueSheetCommand kExportCueSheet;

const EditorCommand* const kFileCommands[] = {&kSplit, &kImportCueSheet, &kExportCueSheet};

}  // namespace

std::span<const EditorCommand* const> command_groups::FileCommands() { return kFileCommands; }

}  // namespace miravel
