#pragma once
// KalWindowSettings: the display settings of one calendar window, as the window reads them
// when it opens and writes them back when it closes. Portable: it reaches the calendar engine's
// named settings only through the two functions it is given.
//
// Setting names: a name ends in "User" and the login id when the window saves per user, else
// in "Platz" and the workstation key number (the instance's workstation number plus 1); see
// KalSettingEnding. Values: yes/no "Ja"/"Nein" (read: first character 'J'), numbers "%d",
// reals "%lf", dates "%02d.%02d.%04d", the completed display as a word.
//
// The pane options (day view, week view, task pane, task view, month navigator) are kept here
// by their base name until the panes that use them take them; an option never read keeps its
// default, so a window that closes writes back what it read.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "XDatum.h"

// The ending of a setting name.
struct KalSettingEnding {
    bool perUser = false;
    int32_t loginId = 0;
    int32_t platzKey = 0;   // the workstation number plus 1

    // "User<id>" or "Platz<key>".
    std::string Text() const;
    // base + Text(), e.g. Name("TagShowWied") = "TagShowWiedPlatz5".
    std::string Name(const std::string& base) const { return base + Text(); }
    // The reminder flags' ending: "User<id>" or "<key>" (no "Platz").
    std::string AlarmText() const;
};

// The window's show command and normal position ("KalPos").
struct KalPlacement {
    bool maximized = false;
    long left = 0, top = 0, right = 600, bottom = 300;
};

namespace KalSettingValue {
// The read rules. Each returns false (and leaves the target) for an empty value, except where
// noted.
bool ReadYesNo(const std::string& value, int32_t& target);
bool ReadNumber(const std::string& value, int32_t& target);
bool ReadReal(const std::string& value, double& target);
// At least ten characters, day, month, year at positions 0, 3 and 6.
bool ReadDate(const std::string& value, XDatum& target);
// "Durchgestrichen" 0, "Grau" 1, "Nichtanzeigen" 2, with tasks "NurHaken" 3; other words leave it.
bool ReadDone(const std::string& value, int32_t& target, bool withTick);
// Words separated by blanks: "N..."/"n..." normal, anything else maximised; then left, top,
// right, bottom (a missing one reads 0). An empty value leaves the placement.
bool ReadPlacement(const std::string& value, KalPlacement& target);

std::string YesNo(int32_t value);
std::string Number(long value);
std::string Real(double value);
std::string Date(XDatum date);
// Empty (nothing to write) for a value without a word.
std::string Done(int32_t value, bool withTick);
std::string Placement(const KalPlacement& placement);
}   // namespace KalSettingValue

class KalWindowSettings {
public:
    using Getter = std::function<std::string(const std::string& name)>;
    using Setter = std::function<void(const std::string& name, const std::string& value)>;

    KalWindowSettings();

    // Table 1 without the calendars' shown flags: fractions, placement, display mode.
    void ReadLayout(const Getter& get, const KalSettingEnding& ending);
    // Table 2 without the day view's calendar widths: the checks, the start-up searches, the
    // arrangement, then every pane option and the synchronisation options in reading order.
    void ReadOptions(const Getter& get, const KalSettingEnding& ending);
    // The reminder values: the calendar (0 when empty), the mail and completed flags.
    void ReadReminder(const Getter& get, const KalSettingEnding& ending);

    // The close write-back before the calendars: the checks, the start-up searches, the
    // arrangement, the fractions, the display mode and the placement.
    void WriteLayout(const Setter& set, const KalSettingEnding& ending) const;
    // The close write-back after the current calendar: every pane option and the
    // synchronisation options, in writing order.
    void WriteOptions(const Setter& set, const KalSettingEnding& ending) const;

    // A pane option by its base name ("TagShowWied"); -1 for a name that is none.
    int32_t Option(const std::string& base) const;
    void SetOption(const std::string& base, int32_t value);

    // Window values.
    double horizontalFraction = 0.75;
    double verticalFraction = 0.5;
    KalPlacement placement;
    int32_t displayMode = 0;
    int32_t horizontal = 1;
    int32_t checkOverlap = 0;
    int32_t checkOverlapDays = 365;
    int32_t startSearches[4] = {0, 0, 0, 0};
    XDatum syncFrom, syncTo;
    int32_t reminderKal = 0;
    int32_t reminderMail = 0;
    int32_t reminderDone = 0;

    // The refresh interval of a display mode 0..3 (mode 2 keeps 60).
    int32_t RefreshInterval(int mode) const;

private:
    std::map<std::string, int32_t> m_options;
};
