// Where a split cuts a document, and what each part is called.
//
// A split is a list of part starts: frame 0 and the frames where a new part
// begins (at the markers, in the middle of each silence, every N minutes,
// or at a cue sheet's track starts).  The parts run from one start to the
// frame before the next, so together they hold every frame of the document
// exactly once.
//
// A part's file name comes from a pattern: {n} is the part's number (two
// digits at least), {title} its title (the cue sheet's track title or the
// marker's name; otherwise the title in the file's tags; otherwise the
// file's own name), {performer} the track's performer and {file} the
// name of the file being split, without its extension.  A name is made
// safe to stand in the output folder: no '/', no control bytes, no leading
// '.' or blank, at most kMaxPartNameBytes bytes, never empty, and unique
// within the split, also where letter case is not told apart (a name that
// another part's name already takes, in any case, gets " (2)", " (3)" ...
// before its extension).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "operations/cue_sheet.h"
#include "operations/silence_finder.h"
#include "resources/result.h"

namespace miravel {

class AudioDocument;

inline constexpr size_t kMaxPartNameBytes = 200;
inline constexpr const char* kDefaultPartPattern = "{n} {title}";

struct PartPlan {
    FrameRange frames;
    std::string title;      // empty: none of its own
    std::string performer;  // empty: none
};

// The parts that begin at `starts` (any order; duplicates, 0 and starts at
// or past the end are allowed and fold away) over `frameCount` frames.
std::vector<PartPlan> PartsFromStarts(uint32_t frameCount, std::vector<uint32_t> starts);

// Parts beginning at each marker, titled with the marker's name.
std::vector<PartPlan> PartsAtMarkers(const AudioDocument& doc);
// Parts cut in the middle of each silence; a silence at the very start or
// end of the document stays with its neighbour.
std::vector<PartPlan> PartsAtSilences(uint32_t frameCount, const std::vector<FrameRange>& silences);
// Parts `minutes` long (the last one what is left).
std::vector<PartPlan> PartsEvery(const AudioDocument& doc, int minutes);
// Parts at a cue sheet's track starts, titled from the sheet; the frames
// before the first track go with it.  The failure of CueSheetMarkers when
// the sheet does not fit the document (a track that starts past the end).
Result<std::vector<PartPlan>> PartsFromCueSheet(const CueSheet& sheet, const AudioDocument& doc);

// `name` made safe for a file in the output folder (see the top).
std::string SanitizePartName(std::string_view name);

// `name` in small letters where it has letters of the Latin, Greek or
// Cyrillic alphabets in capitals: two names are one to a file system that
// does not tell letter case apart when they are equal so (other bytes as
// they are, UTF-8 or not).
std::string CaseFoldedName(std::string_view name);

// The file names of `parts` under `pattern`, each with `extension`
// (".mp3"), unique within the list, letter case aside.  `tagTitle` stands in for a part
// without a title of its own; `fileStem` for one without either.
std::vector<std::string> PartFileNames(const std::vector<PartPlan>& parts, std::string_view pattern,
                                       std::string_view tagTitle, std::string_view fileStem,
                                       std::string_view extension);

}  // namespace miravel
