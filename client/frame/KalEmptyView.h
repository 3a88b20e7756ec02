#pragma once
// KalEmptyView: the pane of display mode 2, an empty area in the place of the day or week
// view (child id 105). No command chooses mode 2 and the start view setting keeps only 0, 1
// and 3, so it stays hidden; it still takes part in every call the calendar window makes on
// all its panes, and changes nothing on any of them. Its window paints nothing: the class
// background (the button-face colour) shows. It also stands in the slot of a pane that does
// not exist yet (KalPaneFactory.h). Win32 only.
#include "KalWinWindow.h"

class KalEmptyView : public KalDayPane {
public:
    using KalDayPane::KalDayPane;
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override;
};
