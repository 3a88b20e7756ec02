/*
 * Keeps the toolbar, tooltips, button states and menu pictures as constant tables with small
 * lookups over them; nothing here changes at run time. The button id ties the tables together: an
 * entry of the bar carries the id, InfoOf turns it into an index, and CommandOf and TooltipOf read
 * the row found there. The spans and the pointer handed out refer to the tables themselves, which
 * last as long as the process, so a caller need neither copy nor free them.
 */
#include "KalToolbar.h"

#include "KalCommandIds.h"

namespace {

// Its button id 0 lies below kFirstButton, so CommandOf and TooltipOf answer 0 for a separator.
constexpr KalToolbarEntry kSeparator{0, 0};

// The 43 entries are 10 separators and 33 buttons. One entry too many does not compile, but one
// too few leaves a {0, 0} at the end that reads as a separator, so kEntryCount has to change
// together with the table.
constexpr std::array<KalToolbarEntry, KalToolbar::kEntryCount> kEntries{{
    kSeparator, {71, 118},                                        // print
    kSeparator, {7, 115},   {43, 116},  {34, 117},                // cut, copy, paste
    kSeparator, {19, 100},  {94, 101},  {93, 102},                // previous month, week, day
    {20, 119},                                                    // today and now
    {21, 103},  {95, 104},  {23, 105},                            // next day, week, month
    kSeparator, {104, 113}, {111, 120},                           // refresh, refresh all connections
    kSeparator, {96, 107},  {97, 108},  {98, 109},                // new appointment, event, task
    kSeparator, {99, 110},  {100, 111}, {101, 112},               // new recurring appointment, event, task
    kSeparator, {63, 106},  {105, 121}, {106, 122},               // properties, completed, private
    kSeparator, {107, 123}, {108, 124}, {110, 125}, {109, 126},   // search, free time, continue, confirmations
    kSeparator, {112, 127}, {113, 128}, {114, 129},               // day view, week view, task view
    kSeparator, {115, 130}, {116, 131}, {117, 132}, {118, 133},   // confirmation set, accept, deny, remove
}};

// A row of kButtons. The button id is not stored but follows from the position, so a row inserted
// or left out in the middle gives the buttons after it the wrong command.
struct ButtonInfo {
    int command;
    int tooltip;
};

// Buttons 100 to 133, by button id - 100.
constexpr std::array<ButtonInfo, KalToolbar::kLastButton - KalToolbar::kFirstButton + 1> kButtons{{
    {IDM_PREV_MONTH, IDS_TIP_PREV_MONTH},                                 // 100
    {IDM_PREV_WEEK, IDS_TIP_PREV_WEEK},                                   // 101
    {IDM_PREV_DAY, IDS_TIP_PREV_DAY},                                     // 102
    {IDM_NEXT_DAY, IDS_TIP_NEXT_DAY},                                     // 103
    {IDM_NEXT_WEEK, IDS_TIP_NEXT_WEEK},                                   // 104
    {IDM_NEXT_MONTH, IDS_TIP_NEXT_MONTH},                                 // 105
    {IDM_PROPERTIES, IDS_TIP_PROPERTIES},                                 // 106
    {IDM_NEW_APPOINTMENT, IDS_TIP_NEW_APPOINTMENT},                       // 107
    {IDM_NEW_EVENT, IDS_TIP_NEW_EVENT},                                   // 108
    {IDM_NEW_TASK, IDS_TIP_NEW_TASK},                                     // 109
    {IDM_NEW_RECURRING_APPOINTMENT, IDS_TIP_NEW_RECURRING_APPOINTMENT},   // 110
    {IDM_NEW_RECURRING_EVENT, IDS_TIP_NEW_RECURRING_EVENT},               // 111
    {IDM_NEW_RECURRING_TASK, IDS_TIP_NEW_RECURRING_TASK},                 // 112
    {IDM_REFRESH, IDS_TIP_REFRESH},                                       // 113
    {IDM_SHOW_MEMBER, IDS_TIP_SHOW_MEMBER},                               // 114
    {IDM_CUT, IDS_TIP_CUT},                                               // 115
    {IDM_COPY, IDS_TIP_COPY},                                             // 116
    {IDM_PASTE, IDS_TIP_PASTE},                                           // 117
    {IDM_PRINT, IDS_TIP_PRINT},                                           // 118
    {IDM_TODAY_NOW, IDS_TIP_TODAY_NOW},                                   // 119
    {IDM_RECONNECT, IDS_TIP_RECONNECT},                                   // 120
    {IDM_COMPLETED, IDS_TIP_COMPLETED},                                   // 121
    {IDM_PRIVATE, IDS_TIP_PRIVATE},                                       // 122
    {IDM_SEARCH, IDS_TIP_SEARCH},                                         // 123
    {IDM_FREE_TIME, IDS_TIP_FREE_TIME},                                   // 124
    {IDM_SEARCH_NEXT, IDS_TIP_SEARCH_NEXT},                               // 125
    {IDM_CONFIRMATIONS_FROM_NOW, IDS_TIP_CONFIRMATIONS_FROM_NOW},         // 126
    {IDM_DAYVIEW, IDS_TIP_DAYVIEW},                                       // 127
    {IDM_WEEKVIEW, IDS_TIP_WEEKVIEW},                                     // 128
    {IDM_TASKVIEW, IDS_TIP_TASKVIEW},                                     // 129
    {IDM_CONFIRM_SET, IDS_TIP_CONFIRM_SET},                               // 130
    {IDM_CONFIRM_ACCEPT, IDS_TIP_CONFIRM_ACCEPT},                         // 131
    {IDM_CONFIRM_DENY, IDS_TIP_CONFIRM_DENY},                             // 132
    {IDM_CONFIRM_REMOVE, IDS_TIP_CONFIRM_REMOVE},                         // 133
}};

// Button 106 and the run from 115 to 133. The command repeats the one kButtons has for the same
// id, so both tables have to change together; otherwise a button would show the state of another
// command than the one it runs.
constexpr std::array<KalToolbarStateButton, 20> kStateButtons{{
    {106, IDM_PROPERTIES, false},
    {115, IDM_CUT, false},
    {116, IDM_COPY, false},
    {117, IDM_PASTE, false},
    {118, IDM_PRINT, false},
    {119, IDM_TODAY_NOW, false},
    {120, IDM_RECONNECT, false},
    {121, IDM_COMPLETED, true},
    {122, IDM_PRIVATE, true},
    {123, IDM_SEARCH, false},
    {124, IDM_FREE_TIME, false},
    {125, IDM_SEARCH_NEXT, false},
    {126, IDM_CONFIRMATIONS_FROM_NOW, false},
    {127, IDM_DAYVIEW, true},
    {128, IDM_WEEKVIEW, true},
    {129, IDM_TASKVIEW, true},
    {130, IDM_CONFIRM_SET, true},
    {131, IDM_CONFIRM_ACCEPT, true},
    {132, IDM_CONFIRM_DENY, true},
    {133, IDM_CONFIRM_REMOVE, true},
}};

// Flat pairs: the command id at an even index, its picture at the odd index after it. IDM_PRINT
// with 71 matches the entry {71, 118} of the bar, so a picture changed there has to be changed
// here too. KalWindow::Open sends the number of pairs, 34, with the pointer, not the 68 numbers.
constexpr int kMenuImages[2 * KalToolbar::kMenuImageCount] = {
    IDM_PREV_MONTH,
    19,
    IDM_PREV_WEEK,
    94,
    IDM_PREV_DAY,
    93,
    IDM_NEXT_DAY,
    21,
    IDM_NEXT_WEEK,
    95,
    IDM_NEXT_MONTH,
    23,
    IDM_PROPERTIES,
    63,
    IDM_NEW_APPOINTMENT,
    96,
    IDM_NEW_EVENT,
    97,
    IDM_NEW_TASK,
    98,
    IDM_NEW_RECURRING_APPOINTMENT,
    99,
    IDM_NEW_RECURRING_EVENT,
    100,
    IDM_NEW_RECURRING_TASK,
    101,
    IDM_REFRESH,
    104,
    IDM_SHOW_MEMBER,
    112,
    IDM_CUT,
    7,
    IDM_COPY,
    43,
    IDM_PASTE,
    34,
    IDM_PRINT,
    71,
    IDM_TODAY_NOW,
    20,
    IDM_RECONNECT,
    111,
    IDM_COMPLETED,
    105,
    IDM_PRIVATE,
    106,
    IDM_SEARCH,
    107,
    IDM_FREE_TIME,
    108,
    IDM_SEARCH_NEXT,
    110,
    IDM_CONFIRMATIONS_FROM_NOW,
    109,
    IDM_DAYVIEW,
    112,
    IDM_WEEKVIEW,
    113,
    IDM_TASKVIEW,
    114,
    IDM_CONFIRM_SET,
    115,
    IDM_CONFIRM_ACCEPT,
    116,
    IDM_CONFIRM_DENY,
    117,
    IDM_CONFIRM_REMOVE,
    118,
};

const ButtonInfo* InfoOf(int buttonId)
{
    // Tested before the subtraction, since an id below 100 would become a huge index in the cast
    // to size_t.
    if (buttonId < KalToolbar::kFirstButton || buttonId > KalToolbar::kLastButton)
        return nullptr;
    // Button 113 reads kButtons[13], the row of IDM_REFRESH; button 133 reads the last row,
    // kButtons[33].
    return &kButtons[size_t(buttonId - KalToolbar::kFirstButton)];
}

}   // namespace

std::span<const KalToolbarEntry> KalToolbar::Entries()
{
    return kEntries;
}

int KalToolbar::CommandOf(int buttonId)
{
    const ButtonInfo* info = InfoOf(buttonId);
    return info ? info->command : 0;
}

int KalToolbar::TooltipOf(int buttonId)
{
    const ButtonInfo* info = InfoOf(buttonId);
    return info ? info->tooltip : 0;
}

std::span<const KalToolbarStateButton> KalToolbar::StateButtons()
{
    return kStateButtons;
}

int KalToolbar::ButtonState(bool hasPane, bool enabled, bool checkable, bool checked)
{
    // Without a pane the button is grey whatever the other arguments say. The values combine as
    // bits: enabled and checked gives 4 | 1 = 5, grey and checked 16 | 1 = 17, and no pane gives
    // plain 16, because the checked bit needs a pane too.
    int state = hasPane && enabled ? kStateEnabled : kStateIndeterminate;
    if (checkable && hasPane && checked)
        state |= kStateChecked;
    return state;
}

const int* KalToolbar::MenuImages()
{
    return kMenuImages;
}
