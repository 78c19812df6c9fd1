// File > Split..., Import cue sheet... and Export cue sheet... on a
// document window: the dialogs that ask where and how, and the messages
// that report.  What a split or a sheet does, and when each may run, is
// the editor layer's (editor/split_writer.h, editor/cue_sheet_file.h);
// this only asks, routes and shows.
#pragma once

#include <string>

#include "editor/split_writer.h"

namespace miravel {

class CVortaneDoc;
class CVortaneView;

// Binds the three commands and their enabling rules on `view`.
void BindSplitCueCommands(CVortaneView& view);

// What the commands do once their dialogs are answered (the window's tests
// call these directly: a native file dialog has no path until it is
// shown).  Each tells the user of a failure and returns false.
// Splits the view's document with a progress window and a summary message.
bool SplitDocument(CVortaneView& view, const SplitRequest& request, const SplitOptions& options);
// Replaces the markers by the tracks of the sheet at `path`.
bool ImportCueSheetFrom(CVortaneDoc& doc, const std::string& path);
// Writes the markers as a sheet for the document's file to `path`.
bool ExportCueSheetTo(CVortaneDoc& doc, const std::string& path);

}  // namespace miravel
