// KalWeekView: the printout of the shown week (KalPrintWeekView), handed to the week printout
// (print/KalWeekPrint.h) as the view's own lists, display values and overlap layout.
#include "KalWeekView.h"

#include "KalTaskPane.h"
#include "KalWeekPrint.h"
#include "KalWindow.h"
#include "KalWindowSettings.h"

KalWeekPrintSource KalWeekViewPrintSource(KalWeekView& view)
{
    KalWeekModel& model = view.Model();
    OmbraKalender* kalender = model.Kalender();
    const KalWeekGeometry& g = model.geometry;

    KalWeekPrintSource source;
    source.kalender = kalender;
    source.date = kalender->GetDatum();
    for (int day = 0; day < 7; ++day) {
        source.termine[size_t(day)] = &model.Termine(day);
        source.events[size_t(day)] = &model.Ereignisse(day);
    }
    source.minutesPerRow = g.minutesPerRow;
    source.erledigtDisplay = model.completedDisplay;
    const KalSymbolFlags flags = view.Flags();
    source.showAsk = flags.showAsk;
    source.showMnr = flags.showMnr;
    source.showAlarm = flags.showAlarm;
    source.showWied = flags.showWied;
    source.showNotiz = flags.showNotiz;
    source.showPrivat = flags.showPrivat;
    source.sunday = g.sundayShown ? 1 : 0;
    source.timePicture = view.Texts().GetTimePicture();
    source.timeText = [&view](XTime time) { return std::string(view.Texts().GetZeitText(time).GetS()); };
    source.holidayCountry = KalWindow::GetHolidayCountry();
    source.holidayState = KalWindow::GetHolidayState();
    // The view's layout keyed by the printout's columns: cleared before and after, so neither
    // the view's next paint nor the printout's next column sees a layout of the other.
    source.layoutDay = [&model](int weekday, const OmbraBenutzer& kal, int x, int width) {
        model.ClearLayout();
        std::vector<std::pair<int, int>> boxes;
        for (const KalWeekBox& box : model.LayoutDay(weekday, &kal, x, width))
            boxes.push_back({box.left, box.right});
        model.ClearLayout();
        return boxes;
    };
    return source;
}

void KalPrintWeekView(KalWeekView& view)
{
    KalWindow* window = view.GetDelegate();
    if (!window || !view.Model().Kalender())
        return;
    const KalWeekPrintSource source = KalWeekViewPrintSource(view);
    KalWeekPrintOptions options = KalWeekPrintOptionsFrom(window->GetSettings());
    {
        KalRefreshHold hold(window);
        KalPrintWeek(view.GetWindow(), GetModuleHandleA(nullptr), options, source);
    }
    // Cancel leaves the options as they were read.
    KalStoreWeekPrintOptions(window->GetSettings(), options);
    view.Model().ClearLayout();
}
