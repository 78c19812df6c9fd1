// The identifier of every command a window of the editor can run: the
// numbers its menus, accelerators and tool buttons send, and the ones the
// command objects (editor/commands.h) answer to.  The numbers are fixed:
// the help book's contexts, the accelerator table, the tests and the
// tool's operations name commands by them.  The window gives wx each one
// through WxIdOfCommand (view/window_services.h).  The toolkit's own
// commands (File > Open, Save, Print, Exit and the like) keep wx's
// standard ids.
#pragma once

namespace miravel {

enum CommandId : int {
    // --- File menu ---
    kCmdSplit = 33142,
    kCmdImportCueSheet = 33143,
    kCmdExportCueSheet = 33144,
    kCmdConfiguration = 147,

    // --- Edit menu ---
    kCmdUndo = 57643,
    kCmdRedo = 57644,
    kCmdCut = 57635,
    kCmdCopy = 57634,
    kCmdPaste = 57637,
    kCmdEraseSelection = 57632,
    kCmdClearUnselected = 57633,
    kCmdUnselect = 32825,
    kCmdSelectNextSilence = 33140,
    kCmdMarkersAtSilences = 33141,

    // --- The waveform's keys, without menu items (editor/selection_keys.h) ---
    kCmdExtendSelectionLeft = 33100,         // Shift+Left
    kCmdExtendSelectionRight = 33101,        // Shift+Right
    kCmdExtendSelectionLeftSecond = 33102,   // Shift+Ctrl+Left
    kCmdExtendSelectionRightSecond = 33103,  // Shift+Ctrl+Right
    kCmdPlayheadToFirstFrame = 33104,        // Home
    kCmdPlayheadToLastFrame = 33105,         // End

    // --- View menu ---
    // Zoom, and Ctrl+Up beside the zoom keys: always enabled, does nothing.
    kCmdZoomIn = 32785,
    kCmdZoomNormal = 32783,
    kCmdZoomOut = 32784,
    kCmdNoEffect = 32819,
    // The two radio items: level bars or the decoded waveform.
    kCmdShowLevelBars = 33120,
    kCmdShowWaveform = 33121,
    // Show or hide one bar each (check items).
    kCmdToggleToolBar = 59392,
    kCmdToggleStatusBar = 59393,
    kCmdToggleInfoBar = 59424,  // the information bar ("Audiobar")
    kCmdToggleTimeBar = 59425,  // the time bar ("Infobar")
    kCmdTogglePlayBar = 59426,
    kCmdToggleZoomBar = 59427,
    kCmdToggleFadeBar = 149,

    // --- Play menu ---
    kCmdPlayFromBeginning = 32773,
    kCmdPlayUnselected = 32774,
    kCmdPlayFromPosition = 32776,
    kCmdPlayComplete = 32777,
    kCmdPlayStop = 32778,
    kCmdPlayPause = 32779,
    kCmdPlayBehindSelection = 32780,
    kCmdPlaySelected = 32781,
    kCmdPlayLoop = 32782,

    // --- Fade menu ---
    kCmdFadeIn = 32801,
    kCmdFadeOut = 32802,
    kCmdFadeAuto = 32803,
    kCmdFadeDelete = 32804,
    kCmdFadeCurve1 = 32805,
    kCmdFadeCurve2 = 32806,
    kCmdFadeCurve3 = 32807,
    kCmdFadeCurve4 = 32808,
    kCmdLevelDown = 32809,
    kCmdLevelUp = 32810,

    // --- Colors menu ---
    kCmdColourStreamAmplitude = 32826,
    kCmdColourStreamBackground = 32827,
    kCmdColourSelectionAmplitude = 32828,
    kCmdColourSelectionBackground = 32829,
    kCmdColourPlayhead = 32830,
    kCmdColourCutEdge = 32831,

    // --- Window menu ---
    kCmdNewWindow = 57648,
    kCmdArrangeIcons = 57649,
    kCmdCascade = 57650,
    kCmdTile = 57651,

    // --- Help menu ---
    kCmdAbout = 57664,
    kCmdHelpIndex = 57666,
    kCmdHelpTopics = 57667,
    kCmdHelpContents = 57670,
};

}  // namespace miravel
