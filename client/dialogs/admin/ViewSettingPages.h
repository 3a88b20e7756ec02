#pragma once
// The four pages of the display properties sheet as data: each control, the setting it edits
// (by the base name the window's settings keep it under) and its rule; and the loading and
// taking of a page over any set of controls. Portable: the Win32 pages give their controls
// through ViewPageControls, the tests a table of their own.
//
// Rules on OK: a box stores 1 or 0; an edit is read as atol reads it (leading digits, no
// digits give 0) and raised or lowered to its bounds; the minutes list stores its entry's
// minutes and, while no entry is chosen, keeps the stored value (one outside the list
// selects none); a time picker stores hour times 60 plus minute; a radio group stores the
// value of its first checked button in table order and keeps the stored value while none is
// checked (a stored value below the group's first shows its first button; one above its last
// shows none).
#include <cstdint>
#include <climits>
#include <functional>
#include <string>

enum class ViewControlKind { Flag, Number, Minutes, StartMinute, Radio };

struct ViewControl {
    ViewControlKind kind;
    int id;                                     // the control; for a radio group its first button
    const char* key;                            // the setting's base name
    int32_t min = INT32_MIN, max = INT32_MAX;   // bounds of a number
    int radios[4] = {};                         // a radio group's buttons (0 ends)
    int32_t firstValue = 0;                     // the value of a radio group's first button
};

struct ViewPage {
    int templateId;
    int title;   // string id
    int icon;
    const ViewControl* controls;
    int count;
};

// The pages in sheet order: day view, week view, tasks, calendar (month navigator).
extern const ViewPage kViewPages[4];

// The ten entries of the minutes list (strings 214 to 223).
inline constexpr int32_t kRowMinutes[10] = {5, 6, 10, 15, 20, 30, 60, 120, 180, 240};
// The entry of a minutes value, or -1.
int MinutesEntry(int32_t minutes);

// The controls of one page, by id.
class ViewPageControls {
public:
    virtual ~ViewPageControls() = default;
    virtual bool Ticked(int id) = 0;
    virtual void SetTicked(int id, bool ticked) = 0;
    virtual std::string Text(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    // The minutes list: fills it with its entries and selects one (-1 none); the selection.
    virtual void SetMinutesList(int id, int selected) = 0;
    virtual int MinutesSelection(int id) = 0;
    // A time picker: minutes of the day.
    virtual void SetTimeMinutes(int id, int32_t minutes) = 0;
    virtual int32_t TimeMinutes(int id) = 0;
};

// Where a page reads and writes a value: the one place the window's close write-back takes it
// from.
struct ViewSettingAccess {
    std::function<int32_t(const char* key)> get;
    std::function<void(const char* key, int32_t value)> set;
};

// WM_INITDIALOG: the controls from the values.
void LoadViewPage(const ViewPage& page, ViewPageControls& controls, const ViewSettingAccess& values);
// PSN_APPLY: the values from the controls, by the rules above.
void ApplyViewPage(const ViewPage& page, ViewPageControls& controls, const ViewSettingAccess& values);
