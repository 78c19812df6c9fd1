// English texts.
#include "resources/string_entries.h"

namespace miravel {

const StringEntry kEnglishStrings[] = {
    {kStrBadFormat, "%1 has a bad format."},
    {kStrDifferentLayer, "Different MPEG-Layer\ncan´t insert"},
    {kStrUndoEmpty, "Undo-Buffer is empty."},
    {kStrMarkersLost, "%1 contains markers.\nIf you save in plain MPEG, they will be lost!\nOk to continue?"},
    {kStrNoMoreMarkers, "No more marker available"},
    {kStrLoading, "Loading "},
    {kStrSaving, "Saving "},
    {kStrCannotWrite, "%1\ncould not be written.\nThe file was left as it was; the document keeps its changes."},
    {kStrNotRegularFile, "%1\nis not a file (a folder, a device or a pipe stands there).\nNothing was written; the document keeps its changes."},
    {kStrNoAudioDevice, "No valid audio devices!"},
    {kStrCannotOpen, "%1\ncan't open!"},
    {kStrCannotReadSource,
     "%1\nCannot find this file\nor it is opened by someone.\nPlease verify that the correct path and file name are "
     "given."},
};
const size_t kEnglishStringCount = sizeof kEnglishStrings / sizeof kEnglishStrings[0];

}  // namespace miravel
