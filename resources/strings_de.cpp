// German texts.
#include "resources/string_entries.h"

namespace miravel {

// Entries are found by id through a linear scan, so their order is free. A missing or empty text
// falls back to the English one. Each text must hold the same "%1"/"%2" placeholders as its
// English counterpart. FormatString supplies only "%1", so texts with "%2" need
// ReplacePlaceholders with two arguments.
const StringEntry kGermanStrings[] = {
    {kStrBadFormat, "%1 besitzt ein falsches Format: keine Frames von MPEG Audio Layer III."},
    {kStrDifferentLayer, "Unterschiedliche MPEG-Layer-Formate\nkönnen nicht eingefügt werden"},
    {kStrUndoEmpty, "kein Befehl ist rückgängig zu machen."},
    {kStrMarkersLost, "%1 enthält Marker.\nWenn Sie die Datei als MPEG Datenstrom abspeichern, gehen die Marker verloren!\nOk um fortzusetzen?"},
    {kStrNoMoreMarkers, "Keine weiteren Marker verfügbar."},
    {kStrLoading, "Lade "},
    {kStrSaving, "Speicher "},
    {kStrCannotWrite, "%1\nkonnte nicht geschrieben werden: %2.\nDie Datei blieb unverändert; das Dokument behält seine Änderungen."},
    {kStrNotRegularFile, "%1\nist keine Datei (dort steht ein Ordner, ein Gerät oder eine Pipe).\nEs wurde nichts geschrieben; das Dokument behält seine Änderungen."},
    {kStrCannotOpen, "%1\nkonnte nicht geöffnet werden: keine MPEG-Audiodatei, die dieses Programm liest."},
    {kStrNoAudioDevice, "Kein Wiedergabegerät gefunden!"},
    {kStrCannotReadSource,
     "Die Datei %1 konnte nicht gelesen werden. Sie wurde eventuell gelöscht, verschoben oder auf das gewählt Medium "
     "kann derzeit nicht zugegriffen werden. Gegebenenfalls wird sie auch von einer anderen Anwendung verwendet oder "
     "sie ist defekt."},
    {kStrSourceChanged,
     "%1\nwurde seit dem Öffnen verändert: die Frames des Dokuments sind nicht mehr darin.\nEs wurde nichts daraus gespeichert oder abgespielt; öffnen Sie die Datei erneut, um mit ihrem jetzigen Inhalt zu arbeiten."},
    {kStrIndexMismatch,
     "%1\nDer in dieser Datei gespeicherte Frame-Index passt nicht zu ihren Audiodaten; es wurde nichts daraus gespeichert oder abgespielt.\nAbhilfe: lassen Sie die Audiodaten neu durchsuchen. Kopieren Sie dazu die Frame-Daten in eine eigene Datei (in Dateien dieses Programms beginnen sie bei Byte 68, zum Beispiel: dd if=DATEI.wav of=KOPIE.mp3 bs=68 skip=1) und öffnen Sie diese Kopie."},
    {kStrLoadOutOfMemory,
     "%1\nkonnte nicht geöffnet werden: nicht genügend Speicher."},
    {kStrSaveOutOfMemory,
     "%1\nkonnte nicht geschrieben werden: nicht genügend Speicher.\nDie Datei blieb unverändert; das Dokument behält seine Änderungen."},
    // Stille, Teilen und Cue-Sheets.
    {kStrNoSilence, "Nach dieser Stelle gibt es keine Stille."},
    {kStrCueSheetUnreadable, "%1\nkann nicht als Cue-Sheet gelesen werden: %2\nEs wurde nichts geändert."},
    {kStrSaveBeforeCueSheet, "%1\nhat ungespeicherte Änderungen: speichern Sie zuerst, damit das Cue-Sheet die gespeicherte Datei beschreibt."},
    {kStrSplitFailed, "%1\nkonnte nicht geteilt werden: %2"},
};
// This is computed here, where the array's size is known. The extern declaration has no bound, so
// sizeof does not work elsewhere, and adding an entry updates the count by itself.
const size_t kGermanStringCount = sizeof kGermanStrings / sizeof kGermanStrings[0];

}  // namespace miravel
