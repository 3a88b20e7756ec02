#include "KalPaneFactory.h"

#include "KalEmptyView.h"

namespace {

KalPaneFactory& Installed()
{
    static KalPaneFactory factory;
    return factory;
}

// The month navigator's slot until the navigator exists: a plain pane.
class KalNavigatorStandIn : public KalNavigatorPane {
public:
    using KalNavigatorPane::KalNavigatorPane;
    HWND Create(HWND parent, int x, int y, int width, int height, int childId) override
    {
        HWND window = KalNavigatorPane::Create(parent, x, y, width, height, childId);
        FinishCreate();
        return window;
    }
};

template <class Pane, class Maker>
Pane* MakeOr(const Maker& maker, OmbraKalender* kalender)
{
    if (maker)
        if (Pane* pane = maker(kalender))
            return pane;
    return new KalEmptyView(kalender);
}

}   // namespace

KalObjectPane* KalPaneFactory::MakeTaskPane(OmbraKalender* k) const
{
    return MakeOr<KalObjectPane>(taskPane, k);
}
KalDayPane* KalPaneFactory::MakeDayView(OmbraKalender* k) const
{
    return MakeOr<KalDayPane>(dayView, k);
}
KalDayPane* KalPaneFactory::MakeWeekView(OmbraKalender* k) const
{
    return MakeOr<KalDayPane>(weekView, k);
}
KalDayPane* KalPaneFactory::MakeEmptyView(OmbraKalender* k) const
{
    return MakeOr<KalDayPane>(emptyView, k);
}
KalObjectPane* KalPaneFactory::MakeTaskView(OmbraKalender* k) const
{
    return MakeOr<KalObjectPane>(taskView, k);
}

KalNavigatorPane* KalPaneFactory::MakeMonthNavigator(OmbraKalender* k) const
{
    if (monthNavigator)
        if (KalNavigatorPane* pane = monthNavigator(k))
            return pane;
    return new KalNavigatorStandIn(k);
}

void SetKalPaneFactory(const KalPaneFactory& factory)
{
    // Overwrites the one object in place, so a reference obtained earlier from GetKalPaneFactory
    // sees the new makers too.
    Installed() = factory;
}

const KalPaneFactory& GetKalPaneFactory()
{
    return Installed();
}
