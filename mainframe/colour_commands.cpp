// The Colors menu's commands: choose, store, repaint every view.
#include "mainframe/colour_commands.h"

#include "view/window_services.h"

#include <wx/colordlg.h>
#include <wx/docview.h>

#include "mainframe/editor_session.h"
#include "view/vortane_view.h"

namespace miravel {
namespace {

struct CommandRole {
    int id;
    ColourRole role;
};

constexpr CommandRole kCommandRoles[] = {
    {kCmdColourStreamAmplitude, ColourRole::StreamAmplitude},
    {kCmdColourStreamBackground, ColourRole::StreamBackground},
    {kCmdColourSelectionAmplitude, ColourRole::MarkerAmplitude},
    {kCmdColourSelectionBackground, ColourRole::MarkerBackground},
    {kCmdColourPlayhead, ColourRole::Tonkopf},
    {kCmdColourCutEdge, ColourRole::Cutedge},
};

// Every view of every open document gets the new colours.  Nothing is
// activated on the way, so the active document window stays the same.
void RepaintAllViews(wxDocManager& documents, const ViewRepainter& repaint) {
    for (wxDocument* doc : documents.GetDocumentsVector()) {
        for (wxView* view : doc->GetViewsVector()) repaint(*view);
    }
}

}  // namespace

std::optional<ColourRole> ColourRoleOfCommand(int id) {
    for (const CommandRole& c : kCommandRoles) {
        if (c.id == id) return c.role;
    }
    return std::nullopt;
}

std::optional<ColourRef> ChooseColourInDialog(wxWindow& owner, ColourRef initial) {
    wxColourData data;
    data.SetColour(wxColour(RedOf(initial), GreenOf(initial), BlueOf(initial)));
    wxColourDialog dialog(&owner, &data);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    const wxColour chosen = dialog.GetColourData().GetColour();
    return MakeColourRef(chosen.Red(), chosen.Green(), chosen.Blue());
}

void RecreateViewBrushes(wxView& view) {
    if (auto* waveform = dynamic_cast<CVortaneView*>(&view)) waveform->RecreateBrushes();
}

void BindColourCommands(wxFrame& frame, EditorSession& session) {
    BindColourCommands(frame, session, ChooseColourInDialog, RecreateViewBrushes);
}

void BindColourCommands(wxFrame& frame, EditorSession& session, ColourChooser choose, ViewRepainter repaint) {
    const auto onCommand = [&frame, &session, choose = std::move(choose),
                            repaint = std::move(repaint)](wxCommandEvent& event) {
        const std::optional<ColourRole> role = ColourRoleOfCommand(CommandOfWxId(event.GetId()));
        if (!role) return;
        const std::optional<ColourRef> chosen = choose(frame, session.Colours().Get(*role));
        if (!chosen) return;
        // A failed write still changes the colour for this run; the store
        // keeps the file as it was.
        session.Colours().Store(session.Settings(), *role, *chosen);
        RepaintAllViews(session.Documents(), repaint);
    };
    frame.Bind(wxEVT_MENU, onCommand, WxIdOfCommand(kCmdColourStreamAmplitude), WxIdOfCommand(kCmdColourCutEdge));
}

}  // namespace miravel
