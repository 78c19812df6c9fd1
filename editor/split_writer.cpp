/*
 * Plans how a document is cut into parts and writes each part as its own file in one folder.
 * PlanSplit fills the part list at markers, at silences, at a fixed length or from a cue sheet,
 * and puts the reason in error when it cannot. WriteParts builds a document for each planned range
 * and stages it to a temporary file. It then flushes all staged files and commits them in order,
 * flushing the folder once at the end. The Can… functions give the document conditions for
 * splitting and for importing or exporting a cue sheet.
 */
#include "editor/split_writer.h"

#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include "document/audio_document.h"
#include "editor/cue_sheet_file.h"
#include "editor/decoded_loudness.h"
#include "editor/tag_title.h"

namespace miravel {

bool PlanSplit(const AudioDocument& doc, const SplitRequest& request, std::vector<PartPlan>& parts,
               std::string& error) {
    switch (request.way) {
        case SplitWay::AtMarkers:
            // A document with no markers is an error here, not a single part.
            if (doc.GetMarkerCount() == 0) {
                error = "the file has no markers";
                return false;
            }
            parts = PartsAtMarkers(doc);
            return true;
        case SplitWay::AtSilences: {
            // Loudness supplied with the request is used as is. Only an empty vector makes this
            // function decode the peaks, and a failed decode leaves its message in error.
            std::vector<float> loudness = request.loudness;
            if (loudness.empty()) {
                auto decoded = SilenceLoudness(doc, false, error);
                if (!decoded) return false;
                loudness = std::move(*decoded);
            }
            parts = PartsAtSilences(doc.GetFrameCount(), FindSilences(doc, loudness, request.silence));
            return true;
        }
        case SplitWay::Every:
            // A length of zero minutes or less is refused before PartsEvery sees it.
            if (request.minutes <= 0) {
                error = "a part must last at least a minute";
                return false;
            }
            parts = PartsEvery(doc, request.minutes);
            return true;
        case SplitWay::Cue: {
            CueSheet sheet;
            if (!LoadCueSheet(request.cuePath, sheet, error)) {
                // Loading errors and planning errors both get the cue path as a prefix, so the
                // message names the file.
                error = request.cuePath + ": " + error;
                return false;
            }
            if (!PartsFromCueSheet(sheet, doc, parts, error)) {
                error = request.cuePath + ": " + error;
                return false;
            }
            return true;
        }
    }
    // Reached only for a way value outside the listed cases.
    return false;
}

bool CanSplit(const AudioDocument& doc) { return doc.GetFrameCount() > 0 && !doc.IsPlaying(); }
bool CanImportCueSheet(const AudioDocument& doc) { return doc.GetFrameCount() > 0; }
bool CanExportCueSheet(const AudioDocument& doc) { return doc.GetMarkerCount() > 0 && !doc.Path().empty(); }

// The same raw flag also picks Raw or Riff output in WriteParts, so the extension and the format
// always match.
const char* PartExtension(bool raw) { return raw ? ".mp3" : ".wav"; }

SplitOutcome WriteParts(const AudioDocument& source, const std::vector<PartPlan>& parts, const SplitOptions& options,
                        UserInterface& ui, const SettingsStore* settings,
                        const std::function<bool(size_t, size_t)>& progress) {
    SplitOutcome outcome;
    if (parts.empty() || source.GetFrameCount() == 0) {
        outcome.error = "nothing to split";
        return outcome;
    }
    std::error_code ec;
    const std::filesystem::path folder(options.folder);
    // A missing folder is created, one level only, as create_directory does. If creation fails or
    // the folder still does not exist, the split ends before any part is written.
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directory(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            outcome.error = "cannot make the folder " + options.folder + (ec ? ": " + ec.message() : std::string());
            return outcome;
        }
    }
    // AsSource follows the source's form: a Raw source gives raw parts and any other form gives
    // RIFF files. Otherwise the option alone decides.
    const bool raw = options.form == PartForm::AsSource ? source.Form() == OutputForm::Raw : options.form == PartForm::Raw;
    const std::string stem = std::filesystem::path(source.Path()).stem().string();
    const std::vector<std::string> names =
        PartFileNames(parts, options.pattern, TagTitle(source.Path()), stem, PartExtension(raw));
    // The source's file identity is used below to refuse a part path that leads to the file being
    // split.
    const auto sourceIdentity = IdentityOfPath(source.Path().c_str());
    // Every part is written to a temporary file of its own first.  Only
    // when all are written are they flushed, one after another, so that the
    // disk writes of all the parts go out together rather than each part
    // waiting for its own; then they are put in place and the folder is
    // flushed once.  A failure before the renames leaves the folder as it
    // was.
    std::vector<StagedSavePtr> staged;
    std::vector<std::string> paths;
    for (size_t i = 0; i < parts.size(); ++i) {
        // progress receives the part index and the part count before each part. Returning false
        // stops the split while nothing has been renamed yet.
        if (progress && !progress(i, parts.size())) {
            outcome.error = "stopped";
            return outcome;
        }
        const std::string path = (folder / names[i]).string();
        struct stat st {};
        // Only a target that already exists is checked. A symbolic link is refused, and so is any
        // path whose identity matches the source file.
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                outcome.error = path + " is a symbolic link: parts are written only into the folder itself";
                return outcome;
            }
            if (sourceIdentity && IdentityOfPath(path.c_str()) == sourceIdentity) {
                outcome.error = path + " is the file being split";
                return outcome;
            }
        }
        // The part's document lives only while its file is written.
        AudioDocument part(ui, settings);
        // TakePartOf copies the inclusive frame range first..last of the source into the part
        // document; a failure is reported as lack of memory.
        if (!part.TakePartOf(source, parts[i].frames.first, parts[i].frames.last)) {
            outcome.error = "out of memory for part " + std::to_string(i + 1);
            return outcome;
        }
        if (raw && part.GetMarkerCount() > 0) part.ReplaceMarkers({});  // a raw file holds no markers: no question per part
        // Staging writes to a temporary file; the target path is not touched until the commit.
        Result<StagedSavePtr> save = part.StageFile(path, raw ? OutputForm::Raw : OutputForm::Riff);
        if (!save) {
            outcome.error = "part " + std::to_string(i + 1) + " could not be written to " + path;
            outcome.told = true;
            return outcome;
        }
        staged.push_back(std::move(save).value());
        paths.push_back(path);
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        // Staged files are flushed in part order. Any failure returns before a single commit, so
        // no file in the folder is replaced.
        if (!FlushStagedFile(*staged[i])) {
            outcome.error = "part " + std::to_string(i + 1) + " could not be written to " + paths[i];
            outcome.told = true;
            return outcome;
        }
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        // Commits defer the folder flush. A failed commit stops the loop, but the parts already
        // committed stay in written, get the folder flush below, and the outcome still reports the
        // error.
        if (!CommitStagedFile(*staged[i], files::DurableReplace::FolderFlush::Later)) {
            outcome.error = "part " + std::to_string(i + 1) + " could not be written to " + paths[i];
            outcome.told = true;
            break;
        }
        outcome.written.push_back(paths[i]);
    }
    // One folder flush covers every committed part because they all share the folder.
    if (!outcome.written.empty()) files::FlushFolderOf(outcome.written.front());
    if (!outcome.error.empty()) return outcome;
    // A final call with index equal to the count marks completion; its return value is ignored.
    if (progress) progress(parts.size(), parts.size());
    outcome.ok = true;
    return outcome;
}

}  // namespace miravel
