// File > Split..., Import cue sheet... and Export cue sheet... on a
// document window: the dialogs that ask where and how, and the messages
// that report.  What a split or a sheet does, and when each may run, is
// the editor layer's (editor/split_writer.h, editor/cue_sheet_file.h);
// this only asks, routes and shows.
#pragma once

namespace miravel {

class CVortaneView;

// Window-only commands of the File menu (wx ids through WxIdOfCommand).
enum SplitCueCommandId : int {
    kCmdSplit = 33142,
    kCmdImportCueSheet = 33143,
    kCmdExportCueSheet = 33144,
};

// Binds the three commands and their enabling rules on `view`.
void BindSplitCueCommands(CVortaneView& view);

}  // namespace miravel
