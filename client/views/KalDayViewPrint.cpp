// KalDayView: printing the day.
#include "KalDayView.h"

#include "KalCommandIds.h"

void KalDayView::PrintDay() { KalDayPane::ExecuteCommand(IDM_PRINT); }
