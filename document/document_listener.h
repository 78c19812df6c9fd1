// What a document tells those who show it (the views of a window, the
// command-line tool, the tests): every change to the document ends in one
// call per listener, after the document is consistent again and its
// modified flag is set.  Listeners are called on the thread that changed
// the document (the user-interface thread).
#pragma once

namespace miravel {

class AudioDocument;

// The kind of change, so that a listener can tell a fade (levels only) from
// a structural edit (frames moved) or a load or save (a new file and path).
enum class DocumentChange {
    Loaded,        // a file was opened into the document (also when it held no frames)
    Saved,         // the document was written and now refers to the written file
    Pasted,
    Erased,        // an erase or a cut
    Cropped,       // everything outside a range removed
    Undone,        // a step that moved frames undone
    Redone,        // a step that moved frames carried out again
    Faded,         // levels changed: a fade, a fade removed, a level step, or such a step undone or redone
    CurveChanged,  // the fade curve of later fades (also by undo or redo)
    MarkersChanged,
};

// Whether a change leaves the document different from its file: load and
// save make it equal to its file; choosing a curve changes no frame.
constexpr bool ChangeModifies(DocumentChange change) {
    return change != DocumentChange::Loaded && change != DocumentChange::Saved &&
           change != DocumentChange::CurveChanged;
}

class DocumentListener {
public:
    virtual ~DocumentListener() = default;
    virtual void OnDocumentChanged(AudioDocument& document, DocumentChange change) = 0;
};

}  // namespace miravel
