// The per-user settings store: named integers and texts in named sections,
// kept in one text file that a person can read and edit by hand, by default
// $XDG_CONFIG_HOME/KORVANTE/Miravel Editor/settings.ini (or under
// $HOME/.config when XDG_CONFIG_HOME is not set).  One object is made at
// start-up and passed to the code that needs settings.
//
// The file:
//
//     ; lines starting with ';' or '#', blank lines and lines that are
//     ; neither a section nor a value are kept as they are
//     [Settings]
//     Lead in=20
//     DefaultDir=/home/anna/music
//     [DDE]
//     command=[open("/home/anna/a "b" = c.mp3")]
//
// "[name]" opens a section; "name=value" is a value of the section above it,
// split at the first '=' that is not escaped.  Spaces and tabs around names
// and values are ignored, so a hand-written "Lead in = 20" reads as 20.
// Escapes: \\ \n \r \t, \s for a space (written for a leading or trailing
// one), \xHH for other control bytes; a backslash before any other
// character stands for that character (names are written with \= \[ \] \;
// \# so that a name never reads as anything else).  Everything else,
// '=' '"' '[' ']' in values included, is written as it is, so any text
// comes back byte for byte.  A line longer than a MiB, which no value
// needs, is skipped: the values around it are read, standard error hears
// of it once, and the next write leaves it out.
//
// A store made with kSettingsInMemory has no file: it starts empty, keeps
// what is written in memory for as long as it lives and touches no disk
// (settings given for one run, as on the tool's command line).
//
// Reads look at the file's identity (inode, size, times) and parse it again
// when it changed, so a value written by another process is seen by the
// next read.  A write takes an advisory lock on settings.ini.lock next to
// the file, reads the file again, applies its one change and replaces the
// file atomically (a new file in the same folder, fsync, rename), so a
// crash leaves the old file or the new one and values another process wrote
// are kept.  One object may be used from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace miravel {

// Sections and values the program uses.
inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::string_view kAudioDeviceValue = "Audio device";
inline constexpr std::string_view kLeadInValue = "Lead in";
inline constexpr std::string_view kLeadOutValue = "Lead out";
inline constexpr std::string_view kFadeDepthValue = "Fade depth";
inline constexpr std::string_view kDefaultDirValue = "DefaultDir";
inline constexpr std::string_view kPreviewPagesValue = "PreviewPages";
// 1: a save carries the file's ID3 and APE tags; 0: it leaves them out.
// The encoder's info frame is kept true either way.
inline constexpr std::string_view kKeepTagsValue = "Keep tags";

inline constexpr std::string_view kDdeSection = "DDE";
inline constexpr std::string_view kDdeCommandValue = "command";

inline constexpr std::string_view kRecentFileSection = "Recent File List";
inline constexpr int kRecentFileCount = 5;
inline constexpr std::string_view kRecentFileValues[kRecentFileCount] = {"File1", "File2", "File3", "File4",
                                                                         "File5"};

// The defaults of the values whose default does not depend on the caller.
inline constexpr int32_t kLeadInDefault = 20;
inline constexpr int32_t kLeadOutDefault = 20;
inline constexpr int32_t kFadeDepthDefault = 2;
inline constexpr std::string_view kDefaultDirDefault = "";
inline constexpr int32_t kPreviewPagesDefault = 0;
inline constexpr int32_t kKeepTagsDefault = 1;

// Selects the store without a file.
struct SettingsInMemory {};
inline constexpr SettingsInMemory kSettingsInMemory{};

class SettingsStore {
public:
    // The store at DefaultPath().
    SettingsStore();
    // The store in the file `path`.  An empty path is a store that cannot
    // keep anything: reads return the defaults, writes fail.
    explicit SettingsStore(std::string path);
    // A store in memory only (see the top of the file); Path() is empty.
    explicit SettingsStore(SettingsInMemory);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The per-user file from XDG_CONFIG_HOME (when absolute), else HOME
    // (or the password database) plus "/.config"; empty when no home is known.
    static std::string DefaultPath();

    const std::string& Path() const;

    // Section and value names are compared without regard to ASCII case.
    // A value that is missing reads as `defaultValue`; so does, for the
    // integer read, a value that is not a decimal 32-bit integer.
    int32_t GetProfileInt(std::string_view section, std::string_view name, int32_t defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view name,
                                 std::string_view defaultValue) const;

    // Stores a value, replacing one whose name differs only in case; true
    // when the file holds the value afterwards.  On failure (no folder, a
    // full disk, ...) the file is left as it was.
    bool WriteProfileInt(std::string_view section, std::string_view name, int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view name, std::string_view text);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace miravel
