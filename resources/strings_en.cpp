// English texts.
#include "resources/string_entries.h"

namespace miravel {

// GenerateTables reads this array to fix the order of the generated tables and uses each text as
// the msgid it looks up. Editing a text here makes generation fail until every catalog has a
// translation of the new wording. Two ids with the same text receive the same translation. This
// table is also the last fallback in LoadString, so an id missing here gives an empty string.
const StringEntry kEnglishStrings[] = {
    {kStrBadFormat, "%1 has a bad format: no MPEG audio Layer III frames."},
    {kStrDifferentLayer, "Different MPEG-Layer\ncan´t insert"},
    {kStrUndoEmpty, "Undo-Buffer is empty."},
    {kStrMarkersLost, "%1 contains markers.\nIf you save in plain MPEG, they will be lost!\nOk to continue?"},
    {kStrNoMoreMarkers, "No more marker available"},
    {kStrLoading, "Loading "},
    {kStrSaving, "Saving "},
    {kStrCannotWrite, "%1\ncould not be written: %2.\nThe file was left as it was; the document keeps its changes."},
    {kStrNotRegularFile, "%1\nis not a file (a folder, a device or a pipe stands there).\nNothing was written; the document keeps its changes."},
    {kStrNoAudioDevice, "No valid audio devices!"},
    {kStrCannotOpen, "%1\ncan't open: not an MPEG audio file this program reads."},
    {kStrCannotReadSource,
     "%1\nCannot find this file\nor it is opened by someone.\nPlease verify that the correct path and file name are "
     "given."},
    {kStrSourceChanged,
     "%1\nhas changed since it was opened: the frames the document holds are no longer in it.\nNothing was saved or played from it; open the file again to work with what it holds now."},
    {kStrIndexMismatch,
     "%1\nThe frame index stored in this file does not match its audio; nothing was saved or played from it.\nTo recover, have the audio scanned afresh: copy the frame data out of the file into a file of its own (in files this program writes it starts at byte 68, for example: dd if=FILE.wav of=COPY.mp3 bs=68 skip=1) and open that copy."},
    {kStrLoadOutOfMemory,
     "%1\ncould not be opened: out of memory."},
    {kStrSaveOutOfMemory,
     "%1\ncould not be written: out of memory.\nThe file was left as it was; the document keeps its changes."},
    // Silences, splitting and cue sheets.
    {kStrNoSilence, "No silence after this point."},
    {kStrCueSheetUnreadable, "%1\ncannot be read as a cue sheet: %2\nNothing was changed."},
    {kStrSaveBeforeCueSheet, "%1\nhas unsaved changes: save it first, so that the cue sheet describes the file as saved."},
    {kStrSplitFailed, "%1\ncould not be split: %2"},
};
// Defined beside the array so that sizeof sees its full length. GenerateTables fails when this
// count is zero.
const size_t kEnglishStringCount = sizeof kEnglishStrings / sizeof kEnglishStrings[0];

}  // namespace miravel
