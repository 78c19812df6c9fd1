/*
 * Tests opening and saving documents through real files in a scratch directory, and the change
 * notices each edit sends to listeners. Each test writes bytes built from numbered test frames,
 * loads them into a document wired to a recording user interface, edits, then saves. It then
 * checks the bytes written, the messages and questions recorded, and the document's state
 * afterwards: its modified flag, path, undo and clipboard. In the failure table each case starts
 * from a freshly written source and a new document. The listener table instead runs its cases in
 * order on one document, so each case depends on the ones before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/audio_document.h"
#include "tests/document/document_fixture.h"
#include "stream/stream_exporter.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/riff_builder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_frames.h"

namespace miravel {
namespace {

using test::Append;
using test::BuildFrameRun;
using test::TestFrame;
using test::Exists;
using test::ReadAll;
using test::ScratchDir;
using test::TemporaryFileNextTo;
using test::WriteAll;

// Distinct 417-byte frames.
std::vector<uint8_t> FrameBytes(int first, int count) {
    // Gain and fill both follow the frame number i, so a frame dropped, repeated or moved shows up
    // when a run is compared byte for byte with FrameBytes of the expected numbers.
    return BuildFrameRun(first, count, [](int i) {
        TestFrame f;
        f.gains[0][0] = 100 + i % 100;
        f.fill = static_cast<uint8_t>(i * 7 % 0xD0);
        return f;
    });
}

// Takes AudioDocument's constructors unchanged, so the tests build documents under this name with
// the same arguments.
class Document : public AudioDocument {
public:
    using AudioDocument::AudioDocument;
};

TEST(OpenSave, RawFileLoadsAndSavesThroughATemporaryFile) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), out = dir.File("out.mp3");
    WriteAll(in, FrameBytes(0, 50));
    test::RecordingUserInterface ui;
    FrameClipboard clipboard;
    Document doc(ui, nullptr, &clipboard);
    ASSERT_TRUE(doc.Load(in));
    ASSERT_EQ(doc.GetFrameCount(), 50u);
    EXPECT_EQ(doc.Form(), OutputForm::Raw);
    // Frames 0 and 49 are the ends of the loaded run and carry cutEdge 1; an inner frame such as 1
    // carries 0.
    EXPECT_EQ(doc.Frame(0)->cutEdge, 1);
    EXPECT_EQ(doc.Frame(49)->cutEdge, 1);
    EXPECT_EQ(doc.Frame(1)->cutEdge, 0);
    EXPECT_EQ(doc.Segments().size(), 1u);
    ASSERT_EQ(ui.progressShown.size(), 1u);
    EXPECT_EQ(ui.progressShown[0].id, kStrLoading);
    EXPECT_FALSE(ui.progressVisible);

    // EraseFrames takes an inclusive range: erasing 10..19 removes ten frames, so the saved file
    // holds frames 0..9 then 20..49, which the expected bytes below rebuild.
    doc.EraseFrames(10, 19);
    // The clipboard block holds frames 0..4 of the source; after the save it is checked to be
    // empty, with count 0.
    doc.CopyFrames(clipboard.PutEmptyBlock(), 0, 4);
    ASSERT_TRUE(doc.OnSaveDocument(out));
    EXPECT_TRUE(ui.questions.empty());
    // The save goes through a temporary file beside the target, and none may be left behind once
    // it succeeds.
    EXPECT_FALSE(TemporaryFileNextTo(out));
    std::vector<uint8_t> expected = FrameBytes(0, 10);
    Append(expected, FrameBytes(20, 30));
    EXPECT_EQ(ReadAll(out), expected);
    EXPECT_EQ(ReadAll(in), FrameBytes(0, 50));  // the source is untouched
    // The document now is the written file.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Path(), out);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(clipboard.Block()->count, 0u);
    // After the save the frames refer to out rather than in. Frame 10, now right after frame 9 of
    // the new file, reads cutEdge 0, and one segment remains.
    EXPECT_EQ(doc.Frame(0)->index->SourceName(), out);
    EXPECT_EQ(doc.Frame(10)->cutEdge, 0);
    EXPECT_EQ(doc.Segments().size(), 1u);
}

TEST(OpenSave, EmptyDocumentAndUnreadableFiles) {
    ScratchDir dir;
    test::RecordingUserInterface ui;
    Document empty(ui);
    // A document with no frames refuses to save before any temporary file is made or any progress
    // is shown.
    EXPECT_FALSE(empty.OnSaveDocument(dir.File("x.mp3")));
    EXPECT_FALSE(TemporaryFileNextTo(dir.File("x.mp3")));
    EXPECT_TRUE(ui.progressShown.empty());

    Document missing(ui);
    EXPECT_FALSE(missing.Load(dir.File("none.mp3")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].id, kStrCannotOpen);

    const std::string garbage = dir.File("garbage.mp3");
    WriteAll(garbage, std::vector<uint8_t>(5000, 0x33));
    Document bad(ui);
    // 5000 bytes of 0x33 contain no frames, yet Load still succeeds with zero frames and tells
    // kStrBadFormat.
    EXPECT_TRUE(bad.Load(garbage));
    EXPECT_EQ(bad.GetFrameCount(), 0u);
    EXPECT_EQ(ui.messages.back().id, kStrBadFormat);
}

std::vector<uint8_t> MarkerRecords(int count) {
    std::vector<uint8_t> marks;
    for (int m = 0; m < count; ++m)
        Append(marks, test::MarkerRecord(static_cast<uint32_t>(m % 40), 2, static_cast<uint16_t>(m), "marker name"));
    return marks;
}

TEST(OpenSave, MarkersOfARiffFileWithoutIndexAskBeforeARawSave) {
    ScratchDir dir;
    const std::string in = dir.File("in.wav"), out = dir.File("out.mp3");
    std::vector<uint8_t> marks = MarkerRecords(2);
    marks.resize(250, 0xAA);  // 250 bytes: two markers and a remainder
    WriteAll(in, test::BuildRiff("WAVE", {{"fmt ", test::FormatChunk(0x55, 1, 0, 30)},
                                              {"data", FrameBytes(0, 20)},
                                              {"mark", marks}}));
    test::RecordingUserInterface ui;
    Document doc(ui);
    ASSERT_TRUE(doc.Load(in));
    EXPECT_EQ(doc.GetMarkerCount(), 2u);
    EXPECT_EQ(doc.Form(), OutputForm::Raw);  // no index chunk: saved raw
    // Answering Cancel to the question aborts the save, so no output file is made.
    ui.answer = Answer::Cancel;
    EXPECT_FALSE(doc.OnSaveDocument(out));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].id, kStrMarkersLost);
    // The question names the source file whose markers would be lost, not the target.
    EXPECT_EQ(ui.questions[0].argument, in);
    EXPECT_FALSE(Exists(out));
    ui.answer = Answer::Ok;
    EXPECT_TRUE(doc.OnSaveDocument(out));
    EXPECT_EQ(ReadAll(out), FrameBytes(0, 20));
}

TEST(OpenSave, RiffSaveKeepsAtMostAHundredMarkersAndReopensFromItsIndex) {
    ScratchDir dir;
    const std::string raw = dir.File("in.mp3"), riff = dir.File("in.wav"), out = dir.File("out.wav");
    WriteAll(raw, FrameBytes(0, 40));
    {
        // A RIFF file with an index chunk, written by the exporter, and 101
        // markers patched into its 'mark' chunk by hand.
        StreamExporter e(SilentUi());
        FrameIndex* x = FrameIndex::Create();
        const std::vector<uint8_t> marks = MarkerRecords(101);
        ASSERT_TRUE(e.ExportRiff(raw.c_str(), riff.c_str(), StretchOf(raw, 0, 39 * 417 * 8), x, marks.data(),
                                 static_cast<uint32_t>(marks.size())));
        // Releases as many references as the index counts, so none are left once this block ends.
        x->Release(x->RefCount());
    }
    test::RecordingUserInterface ui;
    Document doc(ui);
    ASSERT_TRUE(doc.Load(riff));
    EXPECT_EQ(doc.Form(), OutputForm::Riff);
    EXPECT_EQ(doc.GetMarkerCount(), 100u);  // the load buffer holds 100
    Marker extra;
    extra.position = 3;
    doc.AppendMarker(extra);
    // The document has 101 markers when it is saved. The save tells kStrNoMoreMarkers once, the
    // document keeps all 101, and the reopened file below holds 100.
    ASSERT_TRUE(doc.OnSaveDocument(out));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].id, kStrNoMoreMarkers);
    EXPECT_EQ(doc.GetMarkerCount(), 101u);  // the document keeps them all

    Document again(ui);
    ASSERT_TRUE(again.Load(out));
    EXPECT_EQ(again.Form(), OutputForm::Riff);
    EXPECT_EQ(again.GetFrameCount(), 40u);
    ASSERT_EQ(again.GetMarkerCount(), 100u);
    char name[100];
    again.GetMarkerName(99, name);
    EXPECT_STREQ(name, "marker name");
    EXPECT_EQ(again.GetMarkerPos(99), 99u % 40);
}

// Two documents opened from one file: saving one over the file leaves the
// other reading the old audio, and saving that one elsewhere writes it.
TEST(OpenSave, ReplacingAFileLeavesOtherDocumentsItsOldContents) {
    ScratchDir dir;
    const std::string shared = dir.File("shared.mp3"), other = dir.File("other.mp3");
    WriteAll(shared, FrameBytes(0, 30));
    FrameClipboard clipboard;
    Document a(SilentUi(), nullptr, &clipboard), b(SilentUi(), nullptr, &clipboard);
    ASSERT_TRUE(a.Load(shared));
    ASSERT_TRUE(b.Load(shared));
    // This must run before a overwrites the file, so that b's undo record points at the old
    // contents.
    b.EraseFrames(0, 4);  // an undo record of b holds frames 0..4 of the old file
    a.EraseFrames(0, 19);
    ASSERT_TRUE(a.OnSaveDocument(shared));
    // FrameBytes(20, 10) is frames 20..29: what is left after a erased 0..19.
    EXPECT_EQ(ReadAll(shared), FrameBytes(20, 10));
    // Undoing b's erase brings back frames 0..4 from the old contents, so other receives all 30
    // original frames even though shared has been replaced.
    b.Undo();
    ASSERT_TRUE(b.OnSaveDocument(other));
    EXPECT_EQ(ReadAll(other), FrameBytes(0, 30));
}

TEST(OpenSave, AFailedWriteKeepsTheDocumentAndTheTarget) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3");
    WriteAll(in, FrameBytes(0, 20));
    test::RecordingUserInterface ui;
    Document doc(ui);
    ASSERT_TRUE(doc.Load(in));
    doc.EraseFrames(0, 4);
    // The temporary file cannot be created: its folder does not exist.
    const std::string target = dir.File("no-such-folder/out.mp3");
    // The failed save changes nothing in the document: it stays modified, keeps its path and keeps
    // its undo history.
    EXPECT_FALSE(doc.OnSaveDocument(target));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.Path(), in);
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_EQ(ui.messages.back().id, kStrCannotWrite);
    // A source cut short before the save: the target keeps its old contents.
    WriteAll(dir.File("target.mp3"), {1, 2, 3});
    // Cuts the source down to 3 frames of 417 bytes, so the frames the document still lists can no
    // longer be read.
    ASSERT_EQ(::truncate(in.c_str(), 3 * 417), 0);
    EXPECT_FALSE(doc.OnSaveDocument(dir.File("target.mp3")));
    // Because the save goes through a temporary file, the old target contents survive a failed
    // save.
    EXPECT_EQ(ReadAll(dir.File("target.mp3")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(TemporaryFileNextTo(dir.File("target.mp3")));
    EXPECT_TRUE(doc.IsModified());
}

// The document's own file deleted or moved away while it is open: Save
// writes nothing, tells nothing and fails with kind Deleted, so that the
// window can ask for another name, and does not make the file anew; a save
// under another name writes the edited frames, the source's tag with them,
// read through the file the document holds open.
TEST(OpenSave, AFileGoneWhileOpenSavesUnderAnotherNameOnly) {
    // An ID3v2.3 tag: header and 20 bytes of padding.
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tag.resize(30, 0);
    std::vector<uint8_t> tagged = tag;
    Append(tagged, FrameBytes(0, 20));
    const struct {
        const char* name;
        bool riff;     // the file is a RIFF file with an index chunk, else raw with the tag
        bool deleted;  // deleted, else moved away
    } cases[] = {{"raw, deleted", false, true}, {"raw, moved away", false, false}, {"RIFF, deleted", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string in = dir.File(c.riff ? "in.wav" : "in.mp3"), other = dir.File("other.mp3");
        if (c.riff) {
            // The RIFF source is made by loading a raw file and saving it with OutputForm::Riff.
            WriteAll(dir.File("made.mp3"), FrameBytes(0, 20));
            Document maker;
            ASSERT_TRUE(maker.Load(dir.File("made.mp3")));
            ASSERT_TRUE(maker.OnSaveDocument(in, OutputForm::Riff));
        } else {
            WriteAll(in, tagged);
        }
        test::RecordingUserInterface ui;
        Document doc(ui);
        ASSERT_TRUE(doc.Load(in));
        doc.EraseFrames(0, 4);
        if (c.deleted)
            ASSERT_EQ(::unlink(in.c_str()), 0);
        else
            ASSERT_EQ(::rename(in.c_str(), dir.File("away.mp3").c_str()), 0);

        // Save returns a Status that tests false on failure and carries the failure's kind and
        // argument.
        const Status saved = doc.Save();
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.failure().kind, FailureKind::Deleted);
        EXPECT_EQ(saved.failure().argument, in);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_FALSE(Exists(in)) << "the file was made anew";
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.Path(), in);

        // The file the document holds open still supplies the frames and, in the raw cases, the
        // tag, after the path itself has gone.
        ASSERT_TRUE(doc.OnSaveDocument(other, OutputForm::Raw));
        EXPECT_TRUE(ui.messages.empty());
        // A RIFF source has no tag to carry over, so the raw output starts straight with the
        // frames.
        std::vector<uint8_t> expected = c.riff ? std::vector<uint8_t>{} : tag;
        // Frames 5..19 remain after erasing 0..4.
        Append(expected, FrameBytes(5, 15));
        EXPECT_EQ(ReadAll(other), expected);
        EXPECT_FALSE(doc.IsModified());
        // Its own file again, there: Save writes it.
        doc.EraseFrames(0, 0);
        ASSERT_TRUE(doc.Save());
        // Removes the first of the last 15 frames. In the raw case the size is 30 + 15 * 417 =
        // 6285, so bytes 30 up to 447 go, and the tag stays in place.
        expected.erase(expected.begin() + static_cast<long>(expected.size() - 15 * 417),
                       expected.begin() + static_cast<long>(expected.size() - 14 * 417));
        EXPECT_EQ(ReadAll(other), expected);
    }
}

// What the user is told when an open or a save fails: the messages in
// their order, each naming its file and with its icon, and the failure that
// comes back with its kind.
TEST(OpenSave, FailuresAreToldInOrderWithTheirFilesAndIcons) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3"), garbage = dir.File("garbage.mp3"), none = dir.File("none.mp3");
    const std::string nowhere = dir.File("no-such-folder/out.mp3"), folder = dir.File("folder.mp3");
    WriteAll(garbage, std::vector<uint8_t>(5000, 0x33));
    // A folder under a file name, used below as a save target that is not a regular file.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    using Told = std::vector<test::RecordingUserInterface::Message>;
    const auto W = MessageIcon::Warning;
    const struct {
        const char* name;
        std::function<Status(Document&)> run;
        Told told;
        // The failure kind the case must return, if any.
        std::optional<FailureKind> kind;  // nothing: it succeeds
    } cases[] = {
        {"a file that cannot be opened", [&](Document& d) { return d.Load(none); },
         {{kStrCannotOpen, none, MessageIcon::Exclamation}}, FailureKind::BadInput},
        {"a file without frames", [&](Document& d) { return d.Load(garbage); },
         {{kStrBadFormat, garbage, MessageIcon::Information}}, std::nullopt},
        {"a source cut short before the save",
         [&](Document& d) {
             EXPECT_TRUE(d.Load(in));
             d.EraseFrames(0, 4);
             // The same truncation as in AFailedWriteKeepsTheDocumentAndTheTarget. Here it must
             // produce two warnings in order: first the changed source, then the target that was
             // not written.
             EXPECT_EQ(::truncate(in.c_str(), 3 * 417), 0);
             return d.OnSaveDocument(dir.File("target.mp3"));
         },
         {{kStrSourceChanged, in, W}, {kStrCannotWrite, dir.File("target.mp3"), W}}, FailureKind::Changed},
        {"a folder that does not exist",
         [&](Document& d) {
             EXPECT_TRUE(d.Load(in));
             return d.OnSaveDocument(nowhere, OutputForm::Riff);
         },
         {{kStrCannotWrite, nowhere, W}}, FailureKind::Io},
        {"a folder at the target",
         [&](Document& d) {
             EXPECT_TRUE(d.Load(in));
             return d.OnSaveDocument(folder);
         },
         {{kStrNotRegularFile, folder, W}}, FailureKind::Refused},
        {"nothing to save", [&](Document& d) { return d.OnSaveDocument(dir.File("empty.mp3")); }, {},
         FailureKind::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for every case, because the cut-short case truncates it.
        WriteAll(in, FrameBytes(0, 20));
        test::RecordingUserInterface ui;
        Document doc(ui);
        const Status result = c.run(doc);
        ASSERT_EQ(ui.messages.size(), c.told.size());
        for (size_t i = 0; i < c.told.size(); ++i) {
            EXPECT_EQ(ui.messages[i].id, c.told[i].id) << i;
            EXPECT_EQ(ui.messages[i].argument, c.told[i].argument) << i;
            EXPECT_EQ(ui.messages[i].icon, c.told[i].icon) << i;
        }
        // ok() must hold exactly when no kind is expected. The frameless file loads successfully
        // even though it shows a message.
        ASSERT_EQ(result.ok(), !c.kind);
        if (c.kind) {
            EXPECT_EQ(result.failure().kind, *c.kind);
        }
    }
}

}  // namespace
}  // namespace miravel

namespace miravel {
namespace {

// Every change to the document reaches each listener exactly once, after
// the modified flag is set (or cleared by a load or a save); an operation
// that changes nothing tells nobody.
TEST(ChangeFunnel, EveryOperationReachesTheListenersOnce) {
    ScratchDir dir;
    const std::string in = dir.File("in.mp3");
    WriteAll(in, FrameBytes(0, 60));
    test::RecordingUserInterface ui;
    FrameClipboard clipboard;
    AudioDocument doc(ui, nullptr, &clipboard);
    RecordingListener first, second;
    doc.AddListener(&first);
    doc.AddListener(&second);
    // Adding a listener that is already there does not make it hear twice.
    doc.AddListener(&first);  // once is enough

    ASSERT_TRUE(doc.Load(in));
    ClipboardBlock block;
    // Fills block before the table, so the paste case has frames to paste.
    doc.CopyFrames(block, 0, 4);
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<DocumentChange> told;  // empty: nothing changes
        bool modifiedAfter;
    };
    using C = DocumentChange;
    const std::string saved = dir.File("saved.mp3");
    // The cases run in this order on one document. The undo and redo undo and redo the crop, and
    // the second undo and redo work on gain up. The single-frame fade tells nothing but leaves the
    // flag set from earlier cases. After the save the flag is clear, so the no-op cases that
    // follow expect false.
    const Case cases[] = {
        {"copy", [&] { doc.CopyFrames(block, 5, 9); }, {}, false},
        {"paste", [&] { doc.PasteFrames(block, 3); }, {C::Pasted}, true},
        {"erase", [&] { doc.EraseFrames(0, 1); }, {C::Erased}, true},
        {"crop", [&] { doc.CropFrames(2, 40); }, {C::Cropped}, true},
        {"undo", [&] { doc.Undo(); }, {C::Undone}, true},
        {"redo", [&] { doc.Redo(); }, {C::Redone}, true},
        {"fade in", [&] { doc.FadeIn(0, 10); }, {C::Faded}, true},
        {"fade out", [&] { doc.FadeOut(0, 10); }, {C::Faded}, true},
        {"auto fade (a fade in and a fade out)", [&] { doc.FadeAuto(0, 50); }, {C::Faded}, true},
        {"fade delete", [&] { doc.FadeDelete(0, 50); }, {C::Faded}, true},
        {"gain down", [&] { doc.GainDown(0, 5); }, {C::Faded}, true},
        {"gain up", [&] { doc.GainUp(0, 5); }, {C::Faded}, true},
        {"undo of a level step", [&] { doc.Undo(); }, {C::Faded}, true},
        {"redo of a level step", [&] { doc.Redo(); }, {C::Faded}, true},
        {"fade of a single frame", [&] { doc.FadeIn(4, 4); }, {}, true},
        {"curve", [&] { doc.SetFadeCurve(2); }, {C::CurveChanged}, true},
        {"undo of a curve", [&] { doc.Undo(); }, {C::CurveChanged}, true},
        {"marker", [&] { doc.AppendMarker(Marker{}); }, {C::MarkersChanged}, true},
        {"save", [&] { ASSERT_TRUE(doc.OnSaveDocument(saved)); }, {C::Saved}, false},
        {"erase beyond the end", [&] { doc.EraseFrames(5000, 5001); }, {}, false},
        {"undo with nothing to undo", [&] { doc.Undo(); }, {}, false},
        {"redo with nothing to redo", [&] { doc.Redo(); }, {}, false},
        {"load", [&] { ASSERT_TRUE(doc.Load(in)); }, {C::Loaded}, false},
    };
    // The load before the table was told too.
    ASSERT_EQ(first.changes, std::vector<C>{C::Loaded});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first.changes.clear();
        second.changes.clear();
        first.modifiedWhenTold.clear();
        c.run();
        EXPECT_EQ(first.changes, c.told);
        EXPECT_EQ(second.changes, c.told);
        EXPECT_EQ(doc.IsModified(), c.modifiedAfter);
        // Each notice must see the modified flag already at its final value for that case.
        for (bool modified : first.modifiedWhenTold) EXPECT_EQ(modified, c.modifiedAfter);
    }
    doc.RemoveListener(&second);
    second.changes.clear();
    // With second removed, only first hears this one-frame erase.
    doc.EraseFrames(0, 0);
    EXPECT_EQ(second.changes.size(), 0u);
    EXPECT_EQ(first.changes.back(), C::Erased);
    doc.RemoveListener(&first);
    // Releases the frames the block still holds from the copies above.
    ReleaseClipboardFrames(block);
}

}  // namespace
}  // namespace miravel
