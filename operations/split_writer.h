// Writes the parts of a split, one file each in an output folder, shared
// by `miravel split` and the window's File > Split.
//
// Every part is a document of its own that holds the part's frames
// (AudioDocument::TakePartOf) and is saved the way any document is saved:
// to a temporary file next to its target that then replaces the target in
// one step, with the joints mended and the tags of the source carried.  The
// saves run in stages across the parts, so that their flushes to the disk
// go out together (see WriteParts), and all or none of the parts are put
// in place: a part counts as written only when its save succeeded, the
// first part that fails ends the split, and before the parts are put in
// place that leaves the folder as it was.  The parts are flushed and
// closed a batch at a time while they are written, so a split into
// thousands of parts holds only a few files open.  A signal that ends the
// tool (temporary_files.h) removes every temporary file of the split,
// however many parts it has; one that comes while the parts are put in
// place waits until they all are.  A process killed outright leaves its
// temporary files, which the next save, convert or split into the folder
// removes.
//
// Part files stand directly in the folder: their names are made safe
// (split_plan.h), a name where a symbolic link stands is refused (it could
// lead out of the folder), and so is the source file itself.  A split
// replaces no file that stands under a part's name, letter case aside,
// unless it is told to (SplitOptions::overwrite); the window asks first,
// the tool wants --overwrite (FilesInTheWay).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "operations/split_plan.h"
#include "resources/result.h"

namespace miravel {

class AudioDocument;
class SettingsStore;
class UserInterface;

enum class PartForm { AsSource, Raw, Riff };

struct SplitOptions {
    std::string folder;                      // created when missing (one level)
    std::string pattern = kDefaultPartPattern;
    PartForm form = PartForm::AsSource;
    bool overwrite = false;                  // replace files that stand under the parts' names
};

struct SplitOutcome {
    std::vector<std::string> written;  // paths of the parts written whole, in order
    Status status;                     // every part was written, or why not (its reason a few words)
    bool told = false;                 // a part's save already gave the reason through the UI
};

// The ways to cut a document.
enum class SplitWay { AtMarkers, AtSilences, Every, Cue };

struct SplitRequest {
    SplitWay way = SplitWay::AtMarkers;
    int minutes = 0;                // Every
    std::string cuePath;            // Cue: the sheet's file
    SilenceOptions silence;         // AtSilences
    std::vector<float> loudness;    // AtSilences: per frame, in dBFS; empty: the decoded peaks (SilenceLoudness)
};

// The parts of `doc` the request asks for; a failure, its reason a few
// words, when there is nothing to cut at (no markers), the peaks cannot be
// measured, or the cue sheet cannot be read or does not fit the document
// (the reason then begins with the sheet's path).
Result<std::vector<PartPlan>> PlanSplit(const AudioDocument& doc, const SplitRequest& request);

// Whether File > Split, Import cue sheet and Export cue sheet may run: a
// split and an import need frames, a split a document that is not
// playing; an export needs markers and a file the sheet can name.
bool CanSplit(const AudioDocument& doc);
bool CanImportCueSheet(const AudioDocument& doc);
bool CanExportCueSheet(const AudioDocument& doc);

// The extension of a part file: ".mp3" raw, ".wav" RIFF.
const char* PartExtension(bool raw);

// The file names (without the folder) of `parts` of `source` under
// `options`: its pattern, the title of the source's tags, the source's
// name and the form the parts take.
std::vector<std::string> PartNamesOf(const AudioDocument& source, const std::vector<PartPlan>& parts,
                                     const SplitOptions& options);

// What stands in the output folder under the names of the parts, letter
// case aside: the names as the folder holds them, in the order of the
// parts.  Empty when the folder is not there yet.
std::vector<std::string> FilesInTheWay(const AudioDocument& source, const std::vector<PartPlan>& parts,
                                       const SplitOptions& options);

// Writes `parts` of `source`.  `settings` is handed to each part's
// document (the Keep tags setting); `ui` shows its messages and progress.
// `progress(done, total)` is called before each part and at the end; it
// returns false to stop before the next part.  Every part is saved as its
// own document would be, in stages across the parts: all are written to
// temporary files, then flushed to the disk, then put in place, and the
// folder is flushed once.  Unless `options.overwrite`, files in the way
// (FilesInTheWay) refuse the split before anything is written.  A failure
// or a stop before the parts are put in place leaves the folder as it was;
// `written` lists the parts in place.
SplitOutcome WriteParts(const AudioDocument& source, const std::vector<PartPlan>& parts, const SplitOptions& options,
                        UserInterface& ui, const SettingsStore* settings,
                        const std::function<bool(size_t, size_t)>& progress = {});

}  // namespace miravel
