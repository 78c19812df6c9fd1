/*
 * Checks the frame table of AudioDocument through the TestDocument fixture: what empty and
 * one-frame documents report, how runs of added entries group into segments, and how frame numbers
 * turn into milliseconds. The edit tests copy, paste, erase and crop, then check the entry table,
 * the cut-edge flags and how markers move. Most edits are then undone to check that the table, its
 * segments and the markers return as they were. Tests that fill a clipboard block release it with
 * ReleaseClipboardFrames before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/audio_document.h"
#include "tests/document/document_fixture.h"
#include "tests/support/recording_ui.h"

namespace miravel {
namespace {

TEST(DocumentModel, EmptyAndOneFrameDocuments) {
    TestDocument empty;
    EXPECT_EQ(empty.GetFrameCount(), 0u);
    // With no frames, layer and version come back as 0xFFFF and the time and display queries give
    // zero.
    EXPECT_EQ(empty.GetLayer(), 0xFFFF);
    EXPECT_EQ(empty.GetVersionId(), 0xFFFF);
    EXPECT_TRUE(empty.Segments().empty());
    EXPECT_EQ(empty.FrameToMs(5), 0);
    EXPECT_EQ(empty.GetFrameDisplay(0), 0);
    EXPECT_EQ(empty.GetFrameSampleRate(0), 0u);

    Source a(100);
    TestDocument one;
    // A single entry, 42 to 42, makes one segment covering document frame 0 only.
    one.Add(a, 42, 42);
    ASSERT_EQ(one.Segments().size(), 1u);
    const Segment& s = one.Segments()[0];
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.documentFirst, 0u);
    EXPECT_EQ(s.documentLast, 0u);
    EXPECT_EQ(one.GetLayer(), 1);
}

TEST(DocumentModel, SegmentsFollowFilesAndRunsOfEntries) {
    Source a(100, "a.mp3"), b(100, "b.mp3");
    TestDocument doc;
    doc.Add(a, 10, 19);
    doc.Add(b, 5, 9);
    doc.Add(a, 20, 29);
    ASSERT_EQ(doc.Segments().size(), 3u);
    // Each row is firstEntry, lastEntry, documentFirst, documentLast, count: b's entries 5..9
    // follow a's ten frames, so they sit at document frames 10..14, and a's second run starts at
    // 15.
    const uint32_t expected[3][5] = {{10, 19, 0, 9, 10}, {5, 9, 10, 14, 5}, {20, 29, 15, 24, 10}};
    for (int i = 0; i < 3; ++i) {
        const Segment& s = doc.Segments()[i];
        EXPECT_EQ(s.index, i == 1 ? b.index : a.index);
        EXPECT_EQ((std::vector<uint32_t>{s.firstEntry, s.lastEntry, s.documentFirst, s.documentLast, s.count}),
                  std::vector<uint32_t>(expected[i], expected[i] + 5));
    }
    // Entry 10 does not follow entry 19, so repeating the same range starts a second segment.
    TestDocument twice;
    twice.Add(a, 10, 19);
    twice.Add(a, 10, 19);
    EXPECT_EQ(twice.Segments().size(), 2u);
}

TEST(DocumentModel, FrameToMsAndDisplay) {
    Source a(1000), b(1000, "b.mp3");
    TestDocument doc;
    doc.Add(a, 0, 499);
    doc.Add(b, 700, 999);
    EXPECT_EQ(doc.FrameToMs(0), 0);
    // FrameToMs(n) is the end time of the frame before n, so frame 1 maps to the end of entry 0.
    EXPECT_EQ(doc.FrameToMs(1), a.index->EndTimeAt(0));
    EXPECT_EQ(doc.FrameToMs(500), a.index->EndTimeAt(499));
    // Document frames 500..799 are b's entries 700..999, so b's share is measured from the end of
    // entry 700.
    const int64_t total = int64_t{a.index->EndTimeAt(499)} + b.index->EndTimeAt(999) - b.index->EndTimeAt(700) + 26;
    EXPECT_EQ(doc.FrameToMs(800), total);
    EXPECT_EQ(doc.FrameToMs(900), total);  // beyond the end: the total
    // Frame 600 lies 100 frames into b, so b's share runs from the end of entry 700 to the end of
    // entry 800.
    EXPECT_EQ(doc.FrameToMs(600), a.index->EndTimeAt(499) + b.index->EndTimeAt(800) - b.index->EndTimeAt(700));

    TestDocument marked;
    marked.Add(a, 120, 121);
    marked.EraseFrames(1, 1);  // marks frame 0 as a cut edge
    // The display value is the frame's entry, 120, with bit 0x8000 set because it is a cut edge.
    EXPECT_EQ(marked.GetFrameDisplay(0), 0x8000 | 120);
}

TEST(Edits, CopyPasteEraseCropWithCutEdgesAndMarkers) {
    Source a(1000);
    TestDocument doc;
    doc.Add(a, 0, 99);
    // Markers are added out of order; MarkerPositions lists them in the order added, not sorted.
    doc.Mark(15);
    doc.Mark(30);
    doc.Mark(4);
    doc.Mark(5);

    ClipboardBlock block;
    doc.CopyFrames(block, 10, 19);
    EXPECT_EQ(block.count, 10u);
    const size_t changesBefore = doc.Updates();
    // Pasting ten frames at 5 moves every marker at or after 5 by ten (15 to 25, 30 to 40, 5 to
    // 15) and leaves 4; the pasted frames 5 and 14 become cut edges, and the paste counts as one
    // update.
    doc.PasteFrames(block, 5);
    EXPECT_EQ(doc.Table(), Join({Range("a.mp3", 0, 4), Range("a.mp3", 10, 19), Range("a.mp3", 5, 99)}));
    for (uint32_t i = 0; i < 110; ++i) EXPECT_EQ(doc.Frame(i)->cutEdge, (i == 5 || i == 14) ? 1 : 0) << i;
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{25, 40, 4, 15}));
    EXPECT_EQ(doc.Updates(), changesBefore + 1);
    EXPECT_TRUE(doc.IsModified());

    doc.Undo();  // the paste goes; its neighbours keep their cut edges
    EXPECT_EQ(doc.Table(), Range("a.mp3", 0, 99));
    EXPECT_EQ(doc.Frame(4)->cutEdge, 1);
    EXPECT_EQ(doc.Frame(5)->cutEdge, 1);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{15, 30, 4, 5}));

    // Erasing 10..19 drops the marker at 15, moves 30 to 20, and marks both sides of the gap,
    // frame 9 and the new frame 10 (entry 20), as cut edges.
    doc.EraseFrames(10, 19);
    EXPECT_EQ(doc.GetFrameCount(), 90u);
    EXPECT_EQ(doc.Frame(9)->cutEdge, 1);
    EXPECT_EQ(doc.Frame(10)->cutEdge, 1);
    EXPECT_EQ(doc.Frame(10)->entry, 20u);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{20, 4, 5}));
    ReleaseClipboardFrames(block);
}

TEST(Edits, CutAndPasteBackJoinsOneSegment) {
    Source a(100);
    TestDocument doc;
    doc.Add(a, 0, 99);
    ClipboardBlock block;
    doc.CopyFrames(block, 10, 19);
    doc.EraseFrames(10, 19);
    doc.PasteFrames(block, 10);
    // Putting entries 10..19 back where they came from makes 0..99 a single run, so the pieces
    // join into one segment.
    EXPECT_EQ(doc.Segments().size(), 1u);
    EXPECT_EQ(doc.Table(), Range("a.mp3", 0, 99));
    ReleaseClipboardFrames(block);

    doc.EraseFrames(0, 99);  // everything
    EXPECT_EQ(doc.GetFrameCount(), 0u);
    EXPECT_TRUE(doc.Segments().empty());
    // One undo restores the whole table even after it had become empty.
    doc.Undo();
    EXPECT_EQ(doc.Table(), Range("a.mp3", 0, 99));
}

TEST(Edits, CropKeepsTheSelectionAndTakesTwoUndoSteps) {
    Source a(100);
    struct Case { uint32_t a, b; };
    for (const Case c : {Case{0, 49}, Case{20, 99}, Case{30, 59}}) {
        TestDocument doc;
        doc.Add(a, 0, 99);
        doc.Mark(10);
        doc.Mark(70);
        // The case 0..49 has nothing before the selection, yet the crop still counts two undo
        // steps, and the first one changes nothing visible.
        doc.CropFrames(c.a, c.b);
        EXPECT_EQ(doc.Table(), Range("a.mp3", c.a, c.b));
        EXPECT_EQ(doc.Frame(0)->cutEdge, 1);
        EXPECT_EQ(doc.Frame(doc.GetFrameCount() - 1)->cutEdge, 1);
        EXPECT_EQ(doc.UndoDepth(), 2u);
        doc.Undo();  // the part before the selection comes back first
        EXPECT_EQ(doc.Table(), Range("a.mp3", 0, c.b));
        doc.Undo();
        EXPECT_EQ(doc.Table(), Range("a.mp3", 0, 99));
        // The markers at 10 and 70 come back after both undos even where the crop dropped them.
        EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{10, 70}));
    }
}

// Tables longer than a storage chunk (1000 entries): edits whose ends lie
// on, next to and across chunk edges, and the whole table, each undone.
TEST(Edits, LongTablesAcrossChunkEdges) {
    Source a(3000);
    // 2500 entries fill two chunks and part of a third, so edits can end on 999/1000, on 1999/2000
    // and inside the partial last chunk.
    const uint32_t n = 2500;
    enum Op { Erase, Crop, Paste };
    struct Case {
        const char* name;
        Op op;
        uint32_t a, b;  // the range erased, cropped to or copied
        uint32_t at;    // where the copy is pasted
    };
    const Case cases[] = {
        {"erase across an edge", Erase, 999, 1000, 0},
        {"erase the first chunk", Erase, 0, 999, 0},
        {"erase a whole middle chunk", Erase, 1000, 1999, 0},
        {"erase the partial last chunk", Erase, 2000, 2499, 0},
        {"erase all but the ends", Erase, 1, 2498, 0},
        {"erase everything", Erase, 0, 2499, 0},
        {"crop to a middle chunk", Crop, 1000, 1999, 0},
        {"crop to two frames across an edge", Crop, 999, 1000, 0},
        {"crop to the first chunk", Crop, 0, 999, 0},
        {"crop to everything", Crop, 0, 2499, 0},
        {"paste a chunk at the front", Paste, 0, 999, 0},
        {"paste a chunk at an edge", Paste, 1000, 1999, 1000},
        {"paste before the last slot of a chunk", Paste, 999, 1500, 999},
        {"paste at the end", Paste, 0, 499, 2500},
        {"paste the whole table into its middle", Paste, 0, 2499, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDocument doc;
        doc.Add(a, 0, n - 1);
        // The expected table is the same edit applied with vector erase and insert to a plain copy
        // of the entry list.
        const auto before = doc.Table();
        auto expected = before;
        size_t undos = 1;
        ClipboardBlock block;
        switch (c.op) {
            case Erase:
                doc.EraseFrames(c.a, c.b);
                expected.erase(expected.begin() + c.a, expected.begin() + c.b + 1);
                break;
            case Crop:
                doc.CropFrames(c.a, c.b);
                expected = Range("a.mp3", c.a, c.b);
                // Crop needs two undo steps, as in the crop test above; erase and paste need one.
                undos = 2;
                break;
            case Paste: {
                doc.CopyFrames(block, c.a, c.b);
                doc.PasteFrames(block, c.at);
                const auto copied = Range("a.mp3", c.a, c.b);
                expected.insert(expected.begin() + c.at, copied.begin(), copied.end());
                break;
            }
        }
        EXPECT_EQ(doc.Table(), expected);
        EXPECT_EQ(doc.GetFrameCount(), expected.size());
        for (size_t u = 0; u < undos; ++u) doc.Undo();
        EXPECT_EQ(doc.Table(), before);
        // After the undo the table must be one segment ending at frame 2499, not pieces split at
        // the chunk edges the edit touched.
        ASSERT_EQ(doc.Segments().size(), 1u);
        EXPECT_EQ(doc.Segments()[0].documentLast, n - 1);
        ReleaseClipboardFrames(block);
    }
}

TEST(Undo, FifteenStepsDeepThenAMessage) {
    Source a(100);
    test::RecordingUserInterface ui;
    TestDocument doc(ui);
    doc.Add(a, 0, 99);
    // Sixteen steps against a depth of fifteen: the oldest step is dropped when the sixteenth is
    // recorded.
    for (int i = 0; i < 16; ++i) doc.EraseFrames(0, 0);  // erases entries 0..15 one by one
    EXPECT_EQ(doc.UndoDepth(), 15u);
    for (int i = 0; i < 15; ++i) doc.Undo();
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.Table(), Range("a.mp3", 1, 99));  // the first erase stays
    EXPECT_TRUE(ui.messages.empty());
    // Undo with nothing left posts exactly one kStrUndoEmpty message and leaves the wait cursor
    // depth at zero.
    doc.Undo();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].id, kStrUndoEmpty);
    EXPECT_EQ(ui.waitCursorDepth, 0);
}

TEST(Undo, MarkersAndGainsComeBackAsTheyWere) {
    Source a(1000);
    TestDocument doc;
    doc.Add(a, 0, 999);
    doc.Mark(10);
    doc.Mark(500);
    // Erasing 0..99 removes the marker at 10 and moves 500 to 400; the undo brings both back in
    // their original order.
    doc.EraseFrames(0, 99);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{400}));
    doc.Undo();
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{10, 500}));

    ClipboardBlock block;
    doc.CopyFrames(block, 0, 19);
    // A marker exactly at the paste point moves with the frames after it, from 500 to 520.
    doc.PasteFrames(block, 500);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{10, 520}));
    doc.Undo();
    doc.Mark(499);
    // Added after the undo, 499 lies before the paste point and stays where it is, last in
    // insertion order.
    doc.PasteFrames(block, 500);
    EXPECT_EQ(doc.MarkerPositions(), (std::vector<uint32_t>{10, 520, 499}));
    ReleaseClipboardFrames(block);
}

// Edits refused while the document plays: tests/playback/engine_test.cpp.
TEST(Edits, FramesSurviveTheirDocument) {
    Source a(100);
    ClipboardBlock block;
    {
        TestDocument source;
        source.Add(a, 0, 49);
        // The copy is made inside a scope, so the source document is destroyed before the paste.
        source.CopyFrames(block, 10, 14);
    }  // the source document is gone; its frames stay pasteable
    TestDocument doc;
    doc.Add(a, 50, 99);
    // The five copied entries 10..14 land ahead of 50..99 in a different document.
    doc.PasteFrames(block, 0);
    EXPECT_EQ(doc.Table(), Join({Range("a.mp3", 10, 14), Range("a.mp3", 50, 99)}));
    ReleaseClipboardFrames(block);
    TestDocument empty;
    empty.CopyFrames(block, 0, 0);  // an empty document leaves the block alone
    EXPECT_EQ(block.count, 0u);
}

}  // namespace
}  // namespace miravel
