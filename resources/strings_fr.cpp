// French texts.
#include "resources/string_entries.h"

namespace miravel {

// Each entry pairs a message id with its French text. "\n" breaks the text into lines of the
// message box. "%1" is replaced by the file name or other argument, and "%2" by the reason where
// FormatReasonedString is used: for example, kStrCannotWrite with "a.mp3" and "out of memory"
// reads "a.mp3\nn'a pas pu être écrit : out of memory." and so on. The texts of kStrLoading and
// kStrSaving end in a space because ShowProgress puts the file name straight after the caption
// text, giving "Chargement de a.mp3".
const StringEntry kFrenchStrings[] = {
    {kStrBadFormat, "%1 a un format incorrect : aucune trame MPEG audio Layer III."},
    {kStrDifferentLayer, "Couches MPEG différentes\ninsertion impossible"},
    {kStrUndoEmpty, "Aucune commande à annuler."},
    {kStrMarkersLost, "%1 contient des marqueurs.\nSi vous enregistrez en MPEG simple, ils seront perdus !\nContinuer ?"},
    {kStrNoMoreMarkers, "Plus aucun marqueur disponible"},
    {kStrLoading, "Chargement de "},
    {kStrSaving, "Enregistrement de "},
    {kStrCannotWrite, "%1\nn'a pas pu être écrit : %2.\nLe fichier est resté inchangé ; le document garde ses modifications."},
    {kStrNotRegularFile, "%1\nn'est pas un fichier (un dossier, un périphérique ou un tube s'y trouve).\nRien n'a été écrit ; le document garde ses modifications."},
    {kStrCannotOpen, "%1\nimpossible d'ouvrir : ce n'est pas un fichier audio MPEG que ce programme lit."},
    {kStrNoAudioDevice, "Aucun périphérique audio disponible!"},
    {kStrCannotReadSource,
     "%1\nCe fichier est introuvable\nou est déjà ouvert.\nVérifiez que le chemin et le nom de fichier sont corrects."},
    {kStrSourceChanged,
     "%1\na été modifié depuis son ouverture : les trames du document n'y sont plus.\nRien n'en a été enregistré ni lu ; ouvrez de nouveau le fichier pour travailler sur son contenu actuel."},
    {kStrIndexMismatch,
     "%1\nL'index des trames enregistré dans ce fichier ne correspond pas à son audio ; rien n'en a été enregistré ni lu.\nPour récupérer l'audio, faites-le analyser de nouveau : copiez les données des trames dans un fichier à part (dans les fichiers écrits par ce programme elles commencent à l'octet 68, par exemple : dd if=FICHIER.wav of=COPIE.mp3 bs=68 skip=1) et ouvrez cette copie."},
    {kStrLoadOutOfMemory,
     "%1\nimpossible d'ouvrir : mémoire insuffisante."},
    {kStrSaveOutOfMemory,
     "%1\nn'a pas pu être écrit : mémoire insuffisante.\nLe fichier est resté inchangé ; le document garde ses modifications."},
    // Silences, découpage et feuilles de repères.
    {kStrNoSilence, "Aucun silence après cet endroit."},
    {kStrCueSheetUnreadable, "%1\nne peut pas être lu comme feuille de repères : %2\nRien n'a été modifié."},
    {kStrSaveBeforeCueSheet, "%1\ncontient des modifications non enregistrées : enregistrez d'abord, afin que la feuille de repères décrive le fichier enregistré."},
    {kStrSplitFailed, "%1\nn'a pas pu être découpé : %2"},
};
// Derived from the array's size, so it follows any entry added or removed: the twenty entries
// above give 20.
const size_t kFrenchStringCount = sizeof kFrenchStrings / sizeof kFrenchStrings[0];

}  // namespace miravel
