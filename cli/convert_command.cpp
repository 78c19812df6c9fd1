// miravel convert IN OUT [--raw | --riff] [--no-tags]: the whole file through the
// exporter.  The output is written to a temporary file of its own next to
// OUT first, flushed to the disk and renamed over OUT only when the export
// succeeded (files::DurableReplace), so neither a failure, nor a crash, nor
// another run writing OUT at the same time destroys OUT; a signal that ends
// the run removes the temporary file.  OUT that is a symbolic link keeps
// the link (the file it names is replaced); OUT that is a folder, a device,
// a FIFO or a socket is refused.
//
// A raw IN is not indexed first: the exporter reads it once from its first
// bit and takes its frames the way the loader indexes a raw file; IN must
// be the same file, of the same size and time, after the copy as before it.
// Other files are loaded (from their index chunk or by a scan) and the
// exporter writes the range from their first to their last indexed frame,
// each frame checked against the index as a save checks it: IN changed
// since it was indexed, or an index chunk that does not match its audio,
// fails naming IN.  Either way OUT stays as it was, and a failed write says
// why in the system's words.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/command_lines.h"
#include "cli/commands.h"
#include "cli/loaded_file.h"
#include "cli/output_target.h"
#include "cli/terminal_ui.h"
#include "files/durable_replace.h"
#include "files/temporary_files.h"
#include "resources/user_interface.h"
#include "stream/frame_index.h"
#include "stream/stream_exporter.h"

namespace miravel::cli {
namespace {

constexpr const char* kCommand = "miravel convert";

// Why the temporary file could not be made, or could not replace OUT.
Failure ReplaceFailure(const files::DurableReplace& replace, const std::string& out) {
    using Step = files::DurableReplace::Step;
    Failure failure = replace.FailedStep() == Step::Target
                          ? miravel::Fail(FailureKind::Refused, DescribeFileType(replace.TargetType()))
                          : SystemFailure(replace.Error());
    switch (replace.FailedStep()) {
        case Step::Target: failure.reason = "cannot write " + out + ": " + failure.reason; break;
        case Step::Create:
            failure.reason = "cannot create a temporary file next to " + replace.ReplacedPath() + ": " + failure.reason;
            break;
        case Step::Flush: failure.reason = "writing " + out + " failed: " + failure.reason; break;
        default: failure.reason = "cannot replace " + out + ": " + failure.reason; break;
    }
    failure.argument = out;
    return failure;
}

// The export failed.  What is wrong with a source has been told (naming
// it); a failed write or a lack of memory names OUT and the reason.
int ExportFailed(const Failure& failure, const char* out) {
    switch (failure.kind) {
        case FailureKind::Io: return Fail(kCommand, "writing " + std::string(out) + " failed: " + failure.reason);
        case FailureKind::OutOfMemory: return Fail(kCommand, "writing " + std::string(out) + " failed: out of memory");
        default: return 1;
    }
}

// Tells what is wrong with a source as the export met it, naming the
// source (a failed write or a lack of memory names no message).
void TellSourceFailure(const Status& exported, UserInterface& ui) {
    if (!exported) TellUser(ui, exported.failure(), MessageIcon::Warning);
}

// Replaces OUT by the temporary file.  A replacement that does not get
// here, or fails here, removes the temporary file as it is destroyed.
int Finish(files::DurableReplace& replace, const char* out, uint32_t frames) {
    if (!replace.Commit()) return PrintFailure(kCommand, ReplaceFailure(replace, out));
    std::printf("%u frames written to %s\n", frames, out);
    return 0;
}

// A raw file in one pass: the exporter reads it from bit 0 to its end.  A
// raw file has no markers and no other chunks; a raw output needs no index.
int ConvertRaw(const char* in, const char* out, bool riff, bool keepTags, UserInterface& ui) {
    // IN as it is before anything is read or written.
    const std::optional<SourceIdentity> before = IdentityOfPath(in);
    files::DurableReplace replace(out);
    StreamExporter exporter(ui);
    exporter.SetWriteBehind(true);  // the file is flushed before the rename: start its disk writes early
    exporter.KeepTags(keepTags, in);
    const bool created = replace.Create();
    std::optional<Status> exported;
    if (created && riff) {
        exported = exporter.ExportRiff(in, replace.Descriptor(), WholeFile(in), nullptr, nullptr, 0);
    } else if (created) {
        exported = exporter.ExportFrames(replace.Descriptor(), WholeFile(in), nullptr);
    }
    if (exported) TellSourceFailure(*exported, ui);
    const bool ok = exported && exported->ok();
    const uint32_t frames = exporter.FramesWritten();
    if (ok && frames == 0)
        return Fail(kCommand, std::string(in) + " has a bad format: no MPEG audio Layer III frames");
    if (!ok && frames == 0) {
        // What is wrong with IN is told first, as when IN is indexed
        // before OUT is written.
        LoadedFile loaded;
        if (Status opened = loaded.Load(in, ui); !opened) return PrintFailure(kCommand, opened.failure());
    }
    if (!created) return PrintFailure(kCommand, ReplaceFailure(replace, out));
    if (!ok) return ExportFailed(exported->failure(), out);
    // IN cut short, overwritten or replaced meanwhile: what was copied is
    // not the file.
    if (IdentityOfPath(in) != before) {
        ui.ShowMessage(kStrSourceChanged, in, MessageIcon::Warning);
        return 1;
    }
    return Finish(replace, out, frames);
}

}  // namespace

Parsed<ConvertCommandLine> ParseConvertCommandLine(int argc, char** argv) {
    using Form = ConvertCommandLine::Form;
    ConvertCommandLine line;
    std::vector<std::string> paths;
    const CommandLineTable table{
        .command = kCommand,
        .usage = "usage: miravel convert IN OUT [--raw | --riff] [--no-tags]\n\nWrites every frame of IN to OUT "
                 "through the exporter, without re-encoding.\n--raw writes a raw MPEG audio file, --riff a RIFF "
                 "WAVE file with a frame index\nand markers; by default OUT takes the form IN has (RIFF when IN "
                 "carries a frame\nindex, raw otherwise).\nIN's tags go with its frames (in RIFF output the ID3v2 "
                 "tag as an \"id3 \" chunk), and\nan encoder info frame at the start is kept true; --no-tags "
                 "leaves the ID3 and\nAPE tags out (the info frame is kept true all the same).\n",
        .file = TakeFiles(paths, 2),
        .options = {{.name = "--raw", .shown = Shown::InText, .set = SetTo(line.form, Form::Raw)},
                    {.name = "--riff", .shown = Shown::InText, .set = SetTo(line.form, Form::Riff)},
                    {.name = "--no-tags", .shown = Shown::InText, .set = SetTo(line.keepTags, false)}},
    };
    if (auto exit = ReadCommandLine(table, argc, argv)) return std::move(*exit);
    if (paths.size() != 2) return UsageError(kCommand, "expected IN and OUT");
    line.in = paths[0];
    line.out = paths[1];
    return line;
}

int RunConvert(int argc, char** argv) {
    using Form = ConvertCommandLine::Form;
    const Parsed<ConvertCommandLine> parsed = ParseConvertCommandLine(argc, argv);
    if (!parsed) return Print(parsed.exit());
    Form form = parsed->form;
    const bool keepTags = parsed->keepTags;
    const char* paths[2] = {parsed->in.c_str(), parsed->out.c_str()};
    if (Status writable = CheckOutput(paths[1]); !writable) return PrintFailure(kCommand, writable.failure());
    files::InstallSignalCleanup();
    TerminalUserInterface ui;
    if (IsRawFile(paths[0])) return ConvertRaw(paths[0], paths[1], form == Form::Riff, keepTags, ui);

    LoadedFile in;
    if (Status loaded = in.Load(paths[0], ui); !loaded) return PrintFailure(kCommand, loaded.failure());
    if (form == Form::Same) form = in.container == Container::RiffIndexed ? Form::Riff : Form::Raw;

    const FrameIndex& index = *in.index;
    // Removes the temporary file on every way out that does not replace OUT.
    files::DurableReplace replace(paths[1]);
    if (!replace.Create()) return PrintFailure(kCommand, ReplaceFailure(replace, paths[1]));
    StreamExporter exporter(ui);
    exporter.SetWriteBehind(true);  // the file is flushed before the rename: start its disk writes early
    exporter.KeepTags(keepTags, paths[0]);
    // Every frame the index lists, where it lists it, from the file it was
    // made from.
    const FileStretch all = StretchOf(index.SourceName(), index.BitOffsetAt(0), index.BitOffsetAt(index.Count() - 1),
                                      IndexedFrameCheck(&index, 0, index.Count() - 1));
    const Status exported = form == Form::Riff ? exporter.ExportRiff(paths[0], replace.Descriptor(), all, nullptr,
                                                                     in.markers.data(),
                                                                     static_cast<uint32_t>(in.markers.size()))
                                               : exporter.ExportFrames(replace.Descriptor(), all, nullptr);
    TellSourceFailure(exported, ui);
    if (!exported) return ExportFailed(exported.failure(), paths[1]);
    return Finish(replace, paths[1], exporter.FramesWritten());
}

}  // namespace miravel::cli
