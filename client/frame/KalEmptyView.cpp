/*
 * Creates the window through KalDayPane, then calls FinishCreate before returning the handle.
 */
#include "KalEmptyView.h"

HWND KalEmptyView::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    HWND window = KalDayPane::Create(parent, x, y, width, height, childId);
    FinishCreate();
    return window;
}
