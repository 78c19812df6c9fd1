// German texts.
#include "resources/string_entries.h"

namespace miravel {

const StringEntry kGermanStrings[] = {
    {kStrBadFormat, "%1 besitzt ein falsches Format."},
    {kStrDifferentLayer, "Unterschiedliche MPEG-Layer-Formate\nkönnen nicht eingefügt werden"},
    {kStrUndoEmpty, "kein Befehl ist rückgängig zu machen."},
    {kStrMarkersLost, "%1 enthält Marker.\nWenn Sie die Datei als MPEG Datenstrom abspeichern, gehen die Marker verloren!\nOk um fortzusetzen?"},
    {kStrNoMoreMarkers, "Keine weiteren Marker verfügbar."},
    {kStrLoading, "Lade "},
    {kStrSaving, "Speicher "},
    {kStrCannotWrite, "%1\nkonnte nicht geschrieben werden.\nDie Datei blieb unverändert; das Dokument behält seine Änderungen."},
    {kStrNotRegularFile, "%1\nist keine Datei (dort steht ein Ordner, ein Gerät oder eine Pipe).\nEs wurde nichts geschrieben; das Dokument behält seine Änderungen."},
    {kStrCannotOpen, "%1\nkonnte nicht geöffnet werden!"},
    {kStrNoAudioDevice, "Kein Wiedergabegerät gefunden!"},
    {kStrCannotReadSource,
     "Die Datei %1 konnte nicht gelesen werden. Sie wurde eventuell gelöscht, verschoben oder auf das gewählt Medium "
     "kann derzeit nicht zugegriffen werden. Gegebenenfalls wird sie auch von einer anderen Anwendung verwendet oder "
     "sie ist defekt."},
};
const size_t kGermanStringCount = sizeof kGermanStrings / sizeof kGermanStrings[0];

}  // namespace miravel
