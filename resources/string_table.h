// The program's user-visible texts, looked up by string id in German,
// English or French.  "%1" in a text stands for an argument, usually a file
// path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace miravel {

enum class Language : uint16_t { German = 1031, English = 1033, French = 1036 };

enum StringId : uint32_t {
    kStrBadFormat = 61877,        // "%1 has a bad format: no MPEG audio Layer III frames."
    kStrDifferentLayer = 65013,   // "Different MPEG-Layer\ncan't insert"
    kStrMarkersLost = 65014,      // "%1 contains markers. ... Ok to continue?"
    kStrNoMoreMarkers = 65015,    // "No more marker available"
    kStrUndoEmpty = 65016,        // "Undo-Buffer is empty."
    kStrCannotOpen = 65018,       // "%1\ncan't open: not an MPEG audio file this program reads."
    kStrLoading = 65019,          // "Loading " (progress caption, a path follows)
    kStrSaving = 65020,           // "Saving "
    kStrNoAudioDevice = 65021,    // "No valid audio devices!"
    kStrCannotReadSource = 65028, // a source file cannot be found or read
    kStrCannotWrite = 65030,      // "%1\ncould not be written ..." (the file is left as it was)
    kStrNotRegularFile = 65035,   // "%1\nis not a file ..." (a folder, device or pipe at a save's target)
    kStrSourceChanged = 65040,    // "%1\nhas changed since it was opened ..." (a save or play refused)
    kStrIndexMismatch = 65041,    // "%1\n: its frame index does not match its audio ..." (how to rescan)
    kStrLoadOutOfMemory = 65042,  // "%1\ncould not be opened: out of memory."
    kStrSaveOutOfMemory = 65043,  // "%1\ncould not be written: out of memory. ..." (the file is left as it was)
    // Silences, splitting and cue sheets.
    kStrNoSilence = 65070,        // "No silence after this point." (Select next silence found none)
    kStrCueSheetUnreadable = 65071,  // "%1\ncannot be read as a cue sheet: %2 ..." (nothing changed)
    kStrSaveBeforeCueSheet = 65072,  // "%1\nhas unsaved changes: ..." (a cue sheet names a saved file)
    kStrSplitFailed = 65073,      // "%1\ncould not be split: %2" (the parts written so far stay)
};

// The text of `id` in `language`; English when the language has none;
// an empty string for an unknown id.
std::string_view LoadString(StringId id, Language language);

// `text` with every "%1" replaced by the first of `arguments`, every "%2"
// by the second and so on, in one pass: a placeholder inside an argument
// stays as it is, and so does one that has no argument ("%2" when only one
// is given).  Every message of the core and of the window is filled in here.
std::string ReplacePlaceholders(std::string_view text, std::initializer_list<std::string_view> arguments);

// LoadString with every "%1" replaced by `argument`.
std::string FormatString(StringId id, Language language, std::string_view argument);

// The language for a locale name such as "de_DE.UTF-8" (German for "de",
// French for "fr", English otherwise).
Language LanguageForLocale(std::string_view locale);

}  // namespace miravel
