#include "operations/split_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "document/audio_document.h"
#include "files/temporary_files.h"
#include "operations/cue_sheet_file.h"
#include "operations/decoded_loudness.h"
#include "operations/tag_title.h"

namespace miravel {

namespace {

// `failure` about the file at `path`: its reason begins with the path.
Failure AboutFile(Failure failure, const std::string& path) {
    failure.reason = path + ": " + failure.reason;
    return failure;
}

// The parts written are flushed to the disk and closed this many at a
// time: their disk writes still go out together, and a split holds no more
// files open than this, however many parts it has.
constexpr size_t kFlushBatch = 64;

bool Raw(const AudioDocument& source, const SplitOptions& options) {
    return options.form == PartForm::AsSource ? source.Form() == OutputForm::Raw : options.form == PartForm::Raw;
}

// Why part `number` could not be written to `path` (its save has said so).
Failure PartNotWritten(size_t number, const std::string& path) {
    return Fail(FailureKind::Io, "part " + std::to_string(number) + " could not be written to " + path);
}

}  // namespace

Result<std::vector<PartPlan>> PlanSplit(const AudioDocument& doc, const SplitRequest& request) {
    switch (request.way) {
        case SplitWay::AtMarkers:
            if (doc.GetMarkerCount() == 0) return Fail(FailureKind::Refused, "the file has no markers");
            return PartsAtMarkers(doc);
        case SplitWay::AtSilences: {
            std::vector<float> loudness = request.loudness;
            if (loudness.empty()) {
                Result<std::vector<float>> decoded = SilenceLoudness(doc, false);
                if (!decoded) return std::move(decoded).failure();
                loudness = std::move(decoded).value();
            }
            return PartsAtSilences(doc.GetFrameCount(), FindSilences(doc, loudness, request.silence));
        }
        case SplitWay::Every:
            if (request.minutes <= 0) return Fail(FailureKind::BadInput, "a part must last at least a minute");
            return PartsEvery(doc, request.minutes);
        case SplitWay::Cue: {
            Result<CueSheet> sheet = LoadCueSheet(request.cuePath);
            if (!sheet) return AboutFile(std::move(sheet).failure(), request.cuePath);
            Result<std::vector<PartPlan>> parts = PartsFromCueSheet(*sheet, doc);
            if (!parts) return AboutFile(std::move(parts).failure(), request.cuePath);
            return parts;
        }
    }
    return Fail(FailureKind::BadInput, "no way to split");
}

bool CanSplit(const AudioDocument& doc) { return doc.GetFrameCount() > 0 && !doc.IsPlaying(); }
bool CanImportCueSheet(const AudioDocument& doc) { return doc.GetFrameCount() > 0; }
bool CanExportCueSheet(const AudioDocument& doc) { return doc.GetMarkerCount() > 0 && !doc.Path().empty(); }

const char* PartExtension(bool raw) { return raw ? ".mp3" : ".wav"; }

std::vector<std::string> PartNamesOf(const AudioDocument& source, const std::vector<PartPlan>& parts,
                                     const SplitOptions& options) {
    const std::string stem = std::filesystem::path(source.Path()).stem().string();
    return PartFileNames(parts, options.pattern, TagTitle(source.Path()), stem, PartExtension(Raw(source, options)));
}

std::vector<std::string> FilesInTheWay(const AudioDocument& source, const std::vector<PartPlan>& parts,
                                       const SplitOptions& options) {
    const std::vector<std::string> names = PartNamesOf(source, parts, options);
    std::map<std::string, size_t> partOfName;  // a part's name folded, and its number
    for (size_t i = 0; i < names.size(); ++i) partOfName.emplace(CaseFoldedName(names[i]), i);
    std::vector<std::pair<size_t, std::string>> found;
    std::vector<bool> listed(names.size());
    // The folder's names that differ from a part's in letter case alone ...
    if (DIR* folder = ::opendir(options.folder.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const auto part = partOfName.find(CaseFoldedName(entry->d_name));
            if (part == partOfName.end()) continue;
            found.emplace_back(part->second, entry->d_name);
            listed[part->second] = true;
        }
        ::closedir(folder);
    }
    // ... and those the file system itself takes for a part's name.
    for (size_t i = 0; i < names.size(); ++i) {
        struct stat st {};
        if (!listed[i] && ::lstat((std::filesystem::path(options.folder) / names[i]).c_str(), &st) == 0)
            found.emplace_back(i, names[i]);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> inTheWay;
    for (auto& f : found) inTheWay.push_back(std::move(f.second));
    return inTheWay;
}

SplitOutcome WriteParts(const AudioDocument& source, const std::vector<PartPlan>& parts, const SplitOptions& options,
                        UserInterface& ui, const SettingsStore* settings,
                        const std::function<bool(size_t, size_t)>& progress) {
    SplitOutcome outcome;
    if (parts.empty() || source.GetFrameCount() == 0) {
        outcome.status = Fail(FailureKind::Refused, "nothing to split");
        return outcome;
    }
    std::error_code ec;
    const std::filesystem::path folder(options.folder);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directory(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            outcome.status = Failure{FailureKind::Io,
                                     "cannot make the folder " + options.folder +
                                         (ec ? ": " + ec.message() : std::string()),
                                     ec.value(), {}, {}};
            return outcome;
        }
    }
    if (!options.overwrite) {
        const std::vector<std::string> inTheWay = FilesInTheWay(source, parts, options);
        if (!inTheWay.empty()) {
            std::string list;
            for (const std::string& name : inTheWay) list += (list.empty() ? "" : ", ") + name;
            outcome.status = Fail(FailureKind::Refused, options.folder + " already holds " + list);
            return outcome;
        }
    }
    const bool raw = Raw(source, options);
    const std::vector<std::string> names = PartNamesOf(source, parts, options);
    const auto sourceIdentity = IdentityOfPath(source.Path().c_str());
    // Every part is written to a temporary file of its own first, its disk
    // writes started.  A batch of parts written is flushed, one after
    // another, so that their disk writes go out together rather than each
    // part waiting for its own, and closed.  Only when every part is on
    // the disk are they put in place, and the folder is flushed once.  A
    // failure before the renames leaves the folder as it was.
    std::vector<StagedSavePtr> staged;
    std::vector<std::string> paths;
    size_t flushed = 0;  // the parts before this one are flushed and closed
    const auto flushWritten = [&]() -> bool {
        for (; flushed < staged.size(); ++flushed) {
            if (!FlushStagedFile(*staged[flushed])) {
                outcome.status = PartNotWritten(flushed + 1, paths[flushed]);
                outcome.told = true;
                return false;
            }
        }
        return true;
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        if (progress && !progress(i, parts.size())) {
            outcome.status = Fail(FailureKind::Cancelled, "stopped");
            return outcome;
        }
        const std::string path = (folder / names[i]).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                outcome.status = Fail(FailureKind::Refused,
                                      path + " is a symbolic link: parts are written only into the folder itself");
                return outcome;
            }
            if (sourceIdentity && IdentityOfPath(path.c_str()) == sourceIdentity) {
                outcome.status = Fail(FailureKind::Refused, path + " is the file being split");
                return outcome;
            }
        }
        // The part's document lives only while its file is written.
        AudioDocument part(ui, settings);
        if (!part.TakePartOf(source, parts[i].frames.first, parts[i].frames.last)) {
            Failure failure = OutOfMemoryFailure();
            failure.reason = "out of memory for part " + std::to_string(i + 1);
            outcome.status = std::move(failure);
            return outcome;
        }
        if (raw && part.GetMarkerCount() > 0) part.ReplaceMarkers({});  // a raw file holds no markers: no question per part
        Result<StagedSavePtr> save = part.StageFile(path, raw ? OutputForm::Raw : OutputForm::Riff);
        if (!save) {
            outcome.status = PartNotWritten(i + 1, path);
            outcome.told = true;
            return outcome;
        }
        staged.push_back(std::move(save).value());
        paths.push_back(path);
        if (staged.size() - flushed == kFlushBatch && !flushWritten()) return outcome;
    }
    if (!flushWritten()) return outcome;
    {
        // The parts go in place all together: a signal that would end the
        // tool meanwhile waits until they are.
        const files::CleanupSignalsHeld held;
        if (!held.Held()) {
            outcome.status = Fail(FailureKind::Cancelled, "stopped");
            return outcome;
        }
        for (size_t i = 0; i < staged.size(); ++i) {
            if (!CommitStagedFile(*staged[i], files::DurableReplace::FolderFlush::Later)) {
                outcome.status = PartNotWritten(i + 1, paths[i]);
                outcome.told = true;
                break;
            }
            outcome.written.push_back(paths[i]);
        }
        if (!outcome.written.empty()) files::FlushFolderOf(outcome.written.front());
    }
    if (!outcome.status) return outcome;
    if (progress) progress(parts.size(), parts.size());
    return outcome;
}

}  // namespace miravel
