// The menus, built from one table of command texts: label, shortcut and
// help text (prompt and tooltip) per command.  Labels that read the same in
// English but differently in other languages ("&in" zooms in one menu and
// fades in another) carry a translation context.
#include "mainframe/menu_bar.h"

#include <array>
#include <iterator>

#include <wx/defs.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/translation.h>

#include "editor/command_ids.h"
#include "view/window_services.h"

namespace miravel {
namespace {

// One row of texts per command, looked up by its id; a menu item and a tool button of the same
// command both read their words from this one row.
struct CommandText {
    int id;
    // Never null: Translated reads its first character, and an empty string means a plain lookup
    // without context.
    const char* context;  // translation context; empty: none
    const char* label;
    // Empty means no shortcut, so Add appends no tab; otherwise the text after the tab becomes the
    // item's accelerator.
    const char* shortcut;  // wx's key name, shown by the toolkit in its own way
    // One source string holding both parts, translated as a whole and then split at the first
    // newline, so a translation must keep that newline for the prompt and tooltip to separate.
    const char* help;      // "prompt\ntooltip"
    // wxITEM_CHECK for the bar toggles, play modes, pause, loop and fade curves, wxITEM_RADIO for
    // the two view modes; every other row keeps the normal kind by default.
    wxItemKind kind = wxITEM_NORMAL;
};

// The order of rows does not set the order of the menus, which comes from the id lists in
// BuildMenuBar; rows are only found by id, and for a repeated id the first row wins.
const CommandText kCommandTexts[] = {
    // File
    {wxID_OPEN, "", wxTRANSLATE("&Open..."), "Ctrl+O", wxTRANSLATE("Open an existing document\nOpen")},
    {wxID_CLOSE, "", wxTRANSLATE("&Close"), "", wxTRANSLATE("Close the active document\nClose")},
    {wxID_SAVE, "", wxTRANSLATE("&Save"), "Ctrl+S", wxTRANSLATE("Save the active document\nSave")},
    {wxID_SAVEAS, "", wxTRANSLATE("Save &As..."), "", wxTRANSLATE("Save the active document with a new name\nSave As")},
    {wxID_PRINT, "", wxTRANSLATE("&Print..."), "Ctrl+P", wxTRANSLATE("Print the active document\nPrint")},
    {wxID_PREVIEW, "", wxTRANSLATE("Print Pre&view"), "", wxTRANSLATE("Display full pages\nPrint Preview")},
    // File: splitting and cue sheets
    {kCmdSplit, "", wxTRANSLATE("Spli&t..."), "", wxTRANSLATE("Write the document in parts, one file each\nSplit")},
    {kCmdImportCueSheet, "", wxTRANSLATE("&Import cue sheet..."), "",
     wxTRANSLATE("Replace the markers by the tracks of a cue sheet\nImport cue sheet")},
    {kCmdExportCueSheet, "", wxTRANSLATE("&Export cue sheet..."), "",
     wxTRANSLATE("Write the markers as a cue sheet for the saved file\nExport cue sheet")},
    {kCmdConfiguration, "", wxTRANSLATE("Configuration..."), "",
     wxTRANSLATE("Change common parameter\nChange configuration")},
    {wxID_EXIT, "", wxTRANSLATE("E&xit"), "", wxTRANSLATE("Quit the application; prompts to save documents\nExit")},
    // Edit
    {kCmdUndo, "", wxTRANSLATE("&Undo"), "Ctrl+Z", wxTRANSLATE("Undo the last action\nUndo")},
    {kCmdRedo, "", wxTRANSLATE("&Redo"), "Ctrl+Y", wxTRANSLATE("Redo the last action undone\nRedo")},
    {kCmdCut, "", wxTRANSLATE("Cu&t"), "Ctrl+X", wxTRANSLATE("Cut the selection and put it on the Clipboard\nCut")},
    {kCmdCopy, "", wxTRANSLATE("&Copy"), "Ctrl+C", wxTRANSLATE("Copy the selection and put it on the Clipboard\nCopy")},
    {kCmdPaste, "", wxTRANSLATE("&Paste"), "Ctrl+V", wxTRANSLATE("Insert Clipboard contents\nPaste")},
    {kCmdEraseSelection, "", wxTRANSLATE("&Erase selection"), "Del", wxTRANSLATE("Erase the selection\nErase")},
    {kCmdClearUnselected, "", wxTRANSLATE("C&lear unselected"), "",
     wxTRANSLATE("Erase unselected area\nErase unselected area")},
    {kCmdUnselect, "", wxTRANSLATE("Un&select selection"), "Esc", wxTRANSLATE("Unselect selection\nUnselect")},
    // Edit: silences
    {kCmdSelectNextSilence, "", wxTRANSLATE("Select next silence"), "",
     wxTRANSLATE("Select the next quiet stretch after the selection\nSelect next silence")},
    {kCmdMarkersAtSilences, "", wxTRANSLATE("Markers at silences"), "",
     wxTRANSLATE("Add a marker in the middle of each quiet stretch\nMarkers at silences")},
    // View > Zoom
    {kCmdZoomIn, "zoom", wxTRANSLATE("&in"), "Ctrl+Right", wxTRANSLATE("Zoom in\nzoom in")},
    {kCmdZoomNormal, "zoom", wxTRANSLATE("&normal"), "Ctrl+Down", wxTRANSLATE("Normal\nnormal")},
    {kCmdZoomOut, "zoom", wxTRANSLATE("&out"), "Ctrl+Left", wxTRANSLATE("Zoom out\nzoom out")},
    // View: level bars or the decoded waveform
    {kCmdShowLevelBars, "", wxTRANSLATE("&Level bars"), "",
     wxTRANSLATE("Show each frame's level as a bar\nLevel bars"), wxITEM_RADIO},
    {kCmdShowWaveform, "", wxTRANSLATE("&Waveform"), "",
     wxTRANSLATE("Show each frame's decoded peak and RMS\nWaveform"), wxITEM_RADIO},
    // View: the bars
    {kCmdToggleToolBar, "", wxTRANSLATE("&Toolbar"), "", wxTRANSLATE("Show or hide the toolbar\nToggle toolBar"),
     wxITEM_CHECK},
    {kCmdTogglePlayBar, "", wxTRANSLATE("&Playbar"), "", wxTRANSLATE("Show or hide the playbar\nToggle playbar"),
     wxITEM_CHECK},
    {kCmdToggleZoomBar, "", wxTRANSLATE("&Zoombar"), "", wxTRANSLATE("Show or hide the zoombar\nToggle zoombar"),
     wxITEM_CHECK},
    {kCmdToggleInfoBar, "", wxTRANSLATE("&Audiobar"), "", wxTRANSLATE("Show or hide the audiobar\nToggle audiobar"),
     wxITEM_CHECK},
    {kCmdToggleTimeBar, "", wxTRANSLATE("&Infobar"), "", wxTRANSLATE("Show or hide the infobar\nToggle infobar"),
     wxITEM_CHECK},
    {kCmdToggleFadeBar, "", wxTRANSLATE("&Fadebar"), "", wxTRANSLATE("Show or hide the fadebar\nToggle fadebar"),
     wxITEM_CHECK},
    {kCmdToggleStatusBar, "", wxTRANSLATE("&Status Bar"), "",
     wxTRANSLATE("Show or hide the statusbar\nToggle statusbar"), wxITEM_CHECK},
    // Play
    {kCmdPlayFromBeginning, "", wxTRANSLATE("from &beginning"), "Ctrl+F1",
     wxTRANSLATE("Play audio from beginning to selected area\nPlay audio from beginning to selected area"),
     wxITEM_CHECK},
    {kCmdPlayBehindSelection, "", wxTRANSLATE("be&hind selection"), "Ctrl+F2",
     wxTRANSLATE("Play audio from end of selected area\nPlay audio from end of selected area"), wxITEM_CHECK},
    {kCmdPlaySelected, "", wxTRANSLATE("&selected"), "Ctrl+F3", wxTRANSLATE("Play selected audio\nPlay selected audio"),
     wxITEM_CHECK},
    {kCmdPlayUnselected, "", wxTRANSLATE("&unselected"), "Ctrl+F4",
     wxTRANSLATE("Play a few seconds before and after selected audio\nPlay a few seconds before and after selected "
                 "audio"),
     wxITEM_CHECK},
    {kCmdPlayFromPosition, "", wxTRANSLATE("from &position"), "Ctrl+F5",
     wxTRANSLATE("Play audio from actual header position\nPlay audio from actual header position"), wxITEM_CHECK},
    {kCmdPlayComplete, "", wxTRANSLATE("&complete"), "Ctrl+F6", wxTRANSLATE("Play audio\nPlay audio"), wxITEM_CHECK},
    {kCmdPlayStop, "", wxTRANSLATE("st&op"), "Ctrl+F7", wxTRANSLATE("Stop audio\nStop audio")},
    {kCmdPlayPause, "", wxTRANSLATE("p&ause"), "Ctrl+F8", wxTRANSLATE("Pause audio\nPause audio"), wxITEM_CHECK},
    {kCmdPlayLoop, "", wxTRANSLATE("&loop mode"), "Ctrl+F9", wxTRANSLATE("Toggle loop mode\nToggle loop mode"),
     wxITEM_CHECK},
    // Fade
    {kCmdFadeIn, "fade", wxTRANSLATE("&in"), "Ctrl+Shift+F1", wxTRANSLATE("fade in\nfade in")},
    {kCmdFadeOut, "fade", wxTRANSLATE("&out"), "Ctrl+Shift+F2", wxTRANSLATE("fade out\nfade out")},
    {kCmdFadeAuto, "fade", wxTRANSLATE("&auto"), "Ctrl+Shift+F3", wxTRANSLATE("autofade\nautofade")},
    {kCmdFadeDelete, "fade", wxTRANSLATE("&delete"), "Ctrl+Shift+F4", wxTRANSLATE("delete fade\ndelete fade")},
    {kCmdFadeCurve1, "fade", wxTRANSLATE("curve &1"), "Ctrl+Shift+F5", wxTRANSLATE("fade curve 1\nfade curve 1"),
     wxITEM_CHECK},
    {kCmdFadeCurve2, "fade", wxTRANSLATE("curve &2"), "Ctrl+Shift+F6", wxTRANSLATE("fade curve 2\nfade curve 2"),
     wxITEM_CHECK},
    {kCmdFadeCurve3, "fade", wxTRANSLATE("curve &3"), "Ctrl+Shift+F7", wxTRANSLATE("fade curve 3\nfade curve 3"),
     wxITEM_CHECK},
    {kCmdFadeCurve4, "fade", wxTRANSLATE("curve 4"), "Ctrl+Shift+F8", wxTRANSLATE("fade curve 4\nfade curve 4"),
     wxITEM_CHECK},
    {kCmdLevelDown, "fade", wxTRANSLATE("do&wn"), "Shift+PageDown", wxTRANSLATE("fade level down\nfade level down")},
    {kCmdLevelUp, "fade", wxTRANSLATE("&up"), "Shift+PageUp", wxTRANSLATE("fade level up\nfade level up")},
    // Colors
    {kCmdColourStreamAmplitude, "colour", wxTRANSLATE("&Amplitude"), "",
     wxTRANSLATE("Audio foreground color\nAudio foreground color")},
    {kCmdColourStreamBackground, "colour", wxTRANSLATE("&Background"), "",
     wxTRANSLATE("Audio background color\nAudio background color")},
    {kCmdColourSelectionAmplitude, "colour", wxTRANSLATE("&Amplitude"), "",
     wxTRANSLATE("Selection foreground color\nSelection foreground color")},
    {kCmdColourSelectionBackground, "colour", wxTRANSLATE("&Background"), "",
     wxTRANSLATE("Selection background color\nSelection background color")},
    {kCmdColourPlayhead, "colour", wxTRANSLATE("&Playheader"), "", wxTRANSLATE("Play header color\nPlay header color")},
    {kCmdColourCutEdge, "colour", wxTRANSLATE("&Cut edges"), "", wxTRANSLATE("Cut edge color\nCut edge color")},
    // Window
    {kCmdNewWindow, "", wxTRANSLATE("&New Window"), "",
     wxTRANSLATE("Open another window for the active document\nNew Window")},
    {kCmdCascade, "", wxTRANSLATE("&Cascade"), "", wxTRANSLATE("Arrange windows so they overlap\nCascade Windows")},
    {kCmdTile, "", wxTRANSLATE("&Tile"), "", wxTRANSLATE("Arrange windows as non-overlapping tiles\nTile Windows")},
    {kCmdArrangeIcons, "", wxTRANSLATE("&Arrange Icons"), "",
     wxTRANSLATE("Arrange icons at the bottom of the window\nArrange Icons")},
    // Help
    {kCmdHelpContents, "", wxTRANSLATE("&Contents"), "",
     wxTRANSLATE("Display help for current task or command\nHelp")},
    {kCmdHelpTopics, "", wxTRANSLATE("&Topics"), "", wxTRANSLATE("List Help topics\nHelp Topics")},
    {kCmdHelpIndex, "", wxTRANSLATE("&Index"), "", wxTRANSLATE("Opens Help\nHelp Topics")},
    {kCmdAbout, "", wxTRANSLATE("&About..."), "",
     wxTRANSLATE("Display program information, version number and copyright\nAbout")},
};

// Linear search through the table, returning the first row with `id`, or nullptr when the command
// has no texts (the stock ids used only by the tool bars, for example).
const CommandText* FindText(int id) {
    for (const CommandText& t : kCommandTexts)
        if (t.id == id) return &t;
    return nullptr;
}

// With a context, the text is looked up in the default domain under that context, so "&in" under
// "zoom" and "&in" under "fade" can translate differently; an empty context gives the ordinary
// lookup.
wxString Translated(const char* context, const char* text) {
    return *context ? wxGetTranslation(text, wxString(), context) : wxGetTranslation(text);
}

// `tooltip` picks the part after the first newline, otherwise the part before it. For "Open an
// existing document\nOpen" the prompt is "Open an existing document" and the tooltip is "Open".
// With no newline, the prompt is the whole text and the tooltip is empty; an id without a row
// gives an empty string for both.
wxString HelpPart(int id, bool tooltip) {
    const CommandText* t = FindText(id);
    if (!t) return wxString();
    // Help texts carry no translation context, even in rows that have one for their label.
    const wxString help = Translated("", t->help);
    return tooltip ? help.AfterFirst('\n') : help.BeforeFirst('\n');
}

// Appends the command's item to `menu`; the id must have a row in kCommandTexts, as the row is
// used without a check. The label is translated under the row's context, and the prompt becomes
// the item's help string shown in the status bar.
void Add(wxMenu& menu, int id) {
    const CommandText* t = FindText(id);
    wxString label = Translated(t->context, t->label);
    // For example "&Save" with "Ctrl+S" becomes "&Save\tCtrl+S"; wx reads the text after the tab
    // as the item's accelerator and shows it in the platform's own way.
    if (*t->shortcut) label << '\t' << t->shortcut;
    // The item gets the wx id that WxIdOfCommand gives for the command, the same mapping the
    // accelerator table and the tool buttons use, so all three send the same command event.
    menu.Append(WxIdOfCommand(id), label, HelpPart(id, false), t->kind);
}

// Builds a new menu from `ids` in order, where kSep entries become separators. The caller takes
// the returned menu and passes it on to a menu bar or parent menu, which then owns it.
wxMenu* MenuOf(std::initializer_list<int> ids) {
    auto* menu = new wxMenu;
    for (int id : ids) {
        if (id == wxID_SEPARATOR)
            menu->AppendSeparator();
        else
            Add(*menu, id);
    }
    return menu;
}

// A marker in the id lists rather than a command; a command whose id equals wxID_SEPARATOR could
// not be listed by it.
constexpr int kSep = wxID_SEPARATOR;


}  // namespace

// The status-bar prompt is the same help string the menu item carries.
wxString CommandPrompt(int id) { return HelpPart(id, false); }
wxString CommandTooltip(int id) { return HelpPart(id, true); }

// The menus are built in order: File, Edit, View, Play, Fade, Colors, Window and Help. Every
// label, prompt and menu title is translated at this moment, so a catalog chosen later only shows
// after the bar is built again. The caller owns the returned bar, normally by handing it to the
// frame.
wxMenuBar* BuildMenuBar() {
    auto* bar = new wxMenuBar;
    bar->Append(MenuOf({wxID_OPEN, wxID_CLOSE, wxID_SAVE, wxID_SAVEAS, kSep, kCmdSplit, kCmdImportCueSheet,
                        kCmdExportCueSheet, kSep, wxID_PRINT, wxID_PREVIEW, kSep, kCmdConfiguration, kSep, wxID_EXIT}),
                _("&File"));
    bar->Append(MenuOf({kCmdUndo, kCmdRedo, kSep, kCmdCut, kCmdCopy, kCmdPaste, kSep, kCmdEraseSelection, kCmdClearUnselected,
                        kCmdUnselect, kSep, kCmdSelectNextSilence, kCmdMarkersAtSilences}),
                _("&Edit"));
    // View is built by hand because it mixes a submenu, a radio group and check items with
    // separators between them.
    auto* view = new wxMenu;
    view->AppendSubMenu(MenuOf({kCmdZoomIn, kCmdZoomNormal, kCmdZoomOut}), _("&Zoom"));
    view->AppendSeparator();
    // These two radio items are adjacent, so wx treats them as one group: checking one unchecks
    // the other, and the first one starts checked. The separator after them ends the group.
    Add(*view, kCmdShowLevelBars);
    Add(*view, kCmdShowWaveform);
    view->AppendSeparator();
    // The same separator-or-item walk as MenuOf, but it appends into the View menu that already
    // holds the Zoom submenu and the radio group.
    for (int id : std::initializer_list<int>{kCmdToggleToolBar, kSep, kCmdTogglePlayBar, kCmdToggleZoomBar, kSep,
                                             kCmdToggleInfoBar, kCmdToggleTimeBar, kSep, kCmdToggleFadeBar, kSep,
                                             kCmdToggleStatusBar}) {
        // Separators split the toggles into tool bar, play and zoom bars, information and time
        // bars, fade bar, and status bar.
        if (id == kSep)
            view->AppendSeparator();
        else
            Add(*view, id);
    }
    // The check marks of these toggles are not set here; the table gives each of them only the
    // check kind.
    bar->Append(view, _("&View"));
    bar->Append(MenuOf({kCmdPlayFromBeginning, kCmdPlayBehindSelection, kCmdPlaySelected, kCmdPlayUnselected,
                        kCmdPlayFromPosition, kCmdPlayComplete, kSep, kCmdPlayStop, kCmdPlayPause, kSep,
                        kCmdPlayLoop}),
                _("&Play"));
    bar->Append(MenuOf({kCmdFadeIn, kCmdFadeOut, kCmdFadeAuto, kCmdFadeDelete, kSep, kCmdFadeCurve1, kCmdFadeCurve2,
                        kCmdFadeCurve3, kCmdFadeCurve4, kSep, kCmdLevelDown, kCmdLevelUp}),
                _("F&ade"));
    // Both submenus hold items labelled "&Amplitude" and "&Background"; only the submenu tells
    // them apart, and their help texts say whether the audio or the selection is meant.
    auto* colours = new wxMenu;
    colours->AppendSubMenu(MenuOf({kCmdColourStreamAmplitude, kCmdColourStreamBackground}), _("&Audio"));
    colours->AppendSubMenu(MenuOf({kCmdColourSelectionAmplitude, kCmdColourSelectionBackground}), _("&Selection"));
    Add(*colours, kCmdColourPlayhead);
    Add(*colours, kCmdColourCutEdge);
    // The Colors menu gets its title only when it is appended, after all its items are in place.
    bar->Append(colours, _("&Colors"));
    bar->Append(MenuOf({kCmdNewWindow, kCmdCascade, kCmdTile, kCmdArrangeIcons}), _("&Window"));
    bar->Append(MenuOf({kCmdHelpContents, kCmdHelpTopics, kCmdHelpIndex, kSep, kCmdAbout}), _("&Help"));
    return bar;
}

// These keys sit alongside the menu shortcuts, and several of them repeat those shortcuts (Ctrl+Z,
// Ctrl+C, the Ctrl+F and Ctrl+Shift+F keys). Some commands get second keys: Alt+Backspace for
// Undo, Ctrl+Shift+Z for Redo, Shift+Del for Cut, Ctrl+Ins for Copy and Shift+Ins for Paste. The
// extend-selection and Home/End entries reach commands that have no menu item at all.
wxAcceleratorTable BuildAcceleratorTable() {
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'Z', WxIdOfCommand(kCmdUndo)},
        {wxACCEL_ALT, WXK_BACK, WxIdOfCommand(kCmdUndo)},
        {wxACCEL_CTRL, 'Y', WxIdOfCommand(kCmdRedo)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', WxIdOfCommand(kCmdRedo)},
        // The waveform's keys (no menu item).
        {wxACCEL_SHIFT, WXK_LEFT, WxIdOfCommand(kCmdExtendSelectionLeft)},
        {wxACCEL_SHIFT, WXK_RIGHT, WxIdOfCommand(kCmdExtendSelectionRight)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_LEFT, WxIdOfCommand(kCmdExtendSelectionLeftSecond)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_RIGHT, WxIdOfCommand(kCmdExtendSelectionRightSecond)},
        {wxACCEL_NORMAL, WXK_HOME, WxIdOfCommand(kCmdPlayheadToFirstFrame)},
        {wxACCEL_NORMAL, WXK_END, WxIdOfCommand(kCmdPlayheadToLastFrame)},
        {wxACCEL_CTRL, 'X', WxIdOfCommand(kCmdCut)},
        {wxACCEL_SHIFT, WXK_DELETE, WxIdOfCommand(kCmdCut)},
        {wxACCEL_CTRL, 'C', WxIdOfCommand(kCmdCopy)},
        {wxACCEL_CTRL, WXK_INSERT, WxIdOfCommand(kCmdCopy)},
        {wxACCEL_CTRL, 'V', WxIdOfCommand(kCmdPaste)},
        {wxACCEL_SHIFT, WXK_INSERT, WxIdOfCommand(kCmdPaste)},
        {wxACCEL_NORMAL, WXK_DELETE, WxIdOfCommand(kCmdEraseSelection)},
        {wxACCEL_NORMAL, WXK_ESCAPE, WxIdOfCommand(kCmdUnselect)},
        {wxACCEL_CTRL, WXK_LEFT, WxIdOfCommand(kCmdZoomOut)},
        {wxACCEL_CTRL, WXK_RIGHT, WxIdOfCommand(kCmdZoomIn)},
        {wxACCEL_CTRL, WXK_DOWN, WxIdOfCommand(kCmdZoomNormal)},
        {wxACCEL_CTRL, WXK_UP, WxIdOfCommand(kCmdNoEffect)},
        {wxACCEL_CTRL, WXK_F1, WxIdOfCommand(kCmdPlayFromBeginning)},
        {wxACCEL_CTRL, WXK_F2, WxIdOfCommand(kCmdPlayBehindSelection)},
        {wxACCEL_CTRL, WXK_F3, WxIdOfCommand(kCmdPlaySelected)},
        {wxACCEL_CTRL, WXK_F4, WxIdOfCommand(kCmdPlayUnselected)},
        {wxACCEL_CTRL, WXK_F5, WxIdOfCommand(kCmdPlayFromPosition)},
        {wxACCEL_CTRL, WXK_F6, WxIdOfCommand(kCmdPlayComplete)},
        {wxACCEL_CTRL, WXK_F7, WxIdOfCommand(kCmdPlayStop)},
        {wxACCEL_CTRL, WXK_F8, WxIdOfCommand(kCmdPlayPause)},
        {wxACCEL_CTRL, WXK_F9, WxIdOfCommand(kCmdPlayLoop)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F1, WxIdOfCommand(kCmdFadeIn)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F2, WxIdOfCommand(kCmdFadeOut)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F3, WxIdOfCommand(kCmdFadeAuto)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F4, WxIdOfCommand(kCmdFadeDelete)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F5, WxIdOfCommand(kCmdFadeCurve1)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F6, WxIdOfCommand(kCmdFadeCurve2)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F7, WxIdOfCommand(kCmdFadeCurve3)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_F8, WxIdOfCommand(kCmdFadeCurve4)},
        {wxACCEL_SHIFT, WXK_PAGEUP, WxIdOfCommand(kCmdLevelUp)},
        {wxACCEL_SHIFT, WXK_PAGEDOWN, WxIdOfCommand(kCmdLevelDown)},
        {wxACCEL_CTRL, 'P', wxID_PRINT},
        {wxACCEL_CTRL, 'O', wxID_OPEN},
        {wxACCEL_CTRL, 'S', wxID_SAVE},
    };
    // The count is taken from the array, so adding or removing an entry above needs no other
    // change.
    return wxAcceleratorTable(static_cast<int>(std::size(entries)), entries);
}

}  // namespace miravel
