// Every subcommand's command line read into its values (command_line.h
// reads them by the subcommand's table of options).  Each Parse... function
// makes every check of the command line the subcommand makes before it
// touches a file, in the order it makes them; it prints nothing.  A
// setting left at -1 was not given: the user's setting stands.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "operations/silence_finder.h"
#include "operations/split_writer.h"

namespace miravel::cli {

Parsed<std::string> ParseInfoCommandLine(int argc, char** argv);
Parsed<std::string> ParseScanCommandLine(int argc, char** argv);

struct FramesCommandLine {
    std::string path;
    bool json = false;
};
Parsed<FramesCommandLine> ParseFramesCommandLine(int argc, char** argv);

struct PeaksCommandLine {
    std::string path;
    bool json = false;
};
Parsed<PeaksCommandLine> ParsePeaksCommandLine(int argc, char** argv);

struct JointsCommandLine {
    std::string path;
    bool summaryOnly = false;
};
Parsed<JointsCommandLine> ParseJointsCommandLine(int argc, char** argv);

struct ConvertCommandLine {
    enum class Form { Same, Raw, Riff };
    std::string in, out;
    Form form = Form::Same;
    bool keepTags = true;
};
Parsed<ConvertCommandLine> ParseConvertCommandLine(int argc, char** argv);

// One operation of `miravel edit`, in the order given: its option and its
// value as written ("--erase", "10-20"; none for --undo and --redo).
struct EditOperation {
    std::string name;
    std::string argument;
    bool operator==(const EditOperation&) const = default;
};

struct EditCommandLine {
    std::string in, out;
    std::vector<EditOperation> ops;
    int form = 0;  // 0 the document's own, 1 raw, 2 RIFF
    int depth = -1, leadIn = -1, leadOut = -1, keepTags = -1;
    std::string cueOut;  // a cue sheet to write after the save
};
Parsed<EditCommandLine> ParseEditCommandLine(int argc, char** argv);

struct PlayCommandLine {
    bool listDevices = false;  // list the output devices; nothing else is read
    std::string file, from, to;
    int playCommand = 0;  // the Play command of the mode
    bool loop = false;
    int device = -1;
};
Parsed<PlayCommandLine> ParsePlayCommandLine(int argc, char** argv);

struct SilencesCommandLine {
    std::string path;
    bool json = false, fast = false;
    SilenceOptions options;
};
Parsed<SilencesCommandLine> ParseSilencesCommandLine(int argc, char** argv);

struct SplitCommandLine {
    enum class Way { None, Markers, Silences, Every, Cue };
    std::string in, cue;
    SplitOptions split;
    SilenceOptions silence;
    bool fast = false;
    Way way = Way::None;
    int minutes = 0, keepTags = -1;
};
Parsed<SplitCommandLine> ParseSplitCommandLine(int argc, char** argv);

}  // namespace miravel::cli
