#pragma once
// KalToolbar: the calendar window's toolbar and menu pictures as data. Portable.
//
// The toolbar shows 43 entries (separators and buttons) in a fixed order. A button carries a
// button id of 100 to 133, not a command: the calendar window turns a pressed button into the
// button's command for the focused pane. Button 114 ("Access member", IDM_SHOW_MEMBER) has a
// command and a tooltip but no entry, so the bar never shows it. Pictures are indices of the
// framework's image strip (FrameImages); a separator has picture 0 and button id 0.
//
// The menu pictures are 34 pairs of command id and picture index: each command shows the
// picture of its toolbar button, and IDM_SHOW_MEMBER shares the day-view picture.
//
// The state list names the 20 buttons whose state follows the focused pane; the date buttons,
// the new-object buttons and the refresh button keep the state the table gives them.
#include <array>
#include <cstdint>
#include <span>

struct KalToolbarEntry {
    int bitmap = 0;     // picture index in the image strip
    int buttonId = 0;   // 0 for a separator
};

struct KalToolbarStateButton {
    int buttonId = 0;
    int command = 0;
    bool checkable = false;   // shown pressed while the focused pane reports the command checked
};

class KalToolbar {
public:
    static constexpr int kEntryCount = 43;
    static constexpr int kFirstButton = 100;
    static constexpr int kLastButton = 133;
    static constexpr int kMenuImageCount = 34;

    // The button states as the common controls number them.
    static constexpr int kStateChecked = 1;
    static constexpr int kStateEnabled = 4;
    static constexpr int kStateIndeterminate = 16;

    static std::span<const KalToolbarEntry> Entries();
    // The command of a button (100 to 133), 0 for any other id.
    static int CommandOf(int buttonId);
    // The string id of a button's tooltip, 0 for any other id.
    static int TooltipOf(int buttonId);
    static std::span<const KalToolbarStateButton> StateButtons();
    // The state of a button of the state list: enabled when a pane has the focus and enables
    // the command, else indeterminate (grey); plus checked for a checkable button whose command
    // the focused pane reports checked.
    static int ButtonState(bool hasPane, bool enabled, bool checkable, bool checked);
    // The 34 pairs of command id and picture index, as 68 numbers.
    static const int* MenuImages();
};
