#pragma once
// WebSessionState: the browser interface's state of one session, stored under "TDWSession".
// The browser login fills it; the page generators read it; the form actions change it. A
// browser sends several requests at once (frames, parallel loads, a form action while a page
// loads): a request that only reads the fields (a page generator) holds `lock` shared
// meanwhile, one that changes them (a form action, the form fields applied to the edited
// object) holds it exclusively, so no request sees a half-changed state or an EditObject that
// another request deleted.
//
// Edit sub-state: no object (EditObject null) -> a create action (new object, EditOriginal
// null) or an edit action (copy of the stored object, EditOriginal the stored copy) -> the
// form fields and save actions change EditObject; a save replaces EditOriginal by a copy of
// the saved object; cancel and delete return to no object.
#include "KalSearch.h"
#include "SessionLogin.h"
#include "SessionValue.h"
#include "String.h"
#include "XDatum.h"
#include "XTime.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

inline constexpr char WebSessionStateName[] = "TDWSession";

class OmbraObject;

class WebSessionState : public SessionValue {
public:
    WebSessionState() : Search(10, 0, 0) {}
    ~WebSessionState() override;

    String SearchInfoText;
    KalSearch Search;
    XDatum SearchStartDate;
    XTime SearchStartTime;
    int32_t SearchStartPos = 0;
    XDatum CurrentDate;
    std::unique_ptr<SessionLogin> Login;
    int32_t Zone = 10;
    int32_t Bundesland = 0;
    int32_t ShowEndedCompleted = 1;
    int32_t DoneTasks = 0;
    int32_t DoneEvents = 0;
    int32_t DoneTermin = 0;
    int32_t ActCal = 0;
    std::vector<int32_t> ShowCals;   // ShowCalCount is its size
    int32_t StepInMinutes = 30;
    int32_t StartTime = 480;
    int32_t EndTime = 1440;
    int32_t CalWidth = 300;
    int32_t TaskBitm = 31;
    int32_t EventBitm = 31;
    int32_t TerminBitm = 31;
    std::unique_ptr<OmbraObject> EditObject;
    std::unique_ptr<OmbraObject> EditOriginal;
    int32_t EditType = 0;     // KalObjectType of EditObject
    int32_t ObjectPage = 0;   // 0 to 3
    int32_t EditKal = 0;
    String EditErrorText;

    std::shared_mutex lock;
};
