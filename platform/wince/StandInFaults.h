#pragma once
// StandInFaults: lets a test make one call of the stand-in fail, and counts the calls.
//
// Every call of the stand-in's platform functions and Pocket Outlook methods passes its name
// through Check, e.g. "CoInitializeEx", "Application.Logon", "Appointment.put_Subject",
// "Pattern.get_Interval". Arm(name, hr, skip) makes the call of that name after `skip` further
// successful ones fail once with hr; Clear disarms everything and resets the counts. With
// nothing armed every call goes through.
#include <string>

#include "WinCeTypes.h"

namespace wince {

class StandInFaults {
public:
    static void Arm(const std::string& call, HRESULT hr, int skip = 0);
    static void Clear();
    // S_OK, or the armed result when this call is the one to fail.
    static HRESULT Check(const char* call);
    // How many times the call was made since the last Clear (failed ones included).
    static int Calls(const std::string& call);
};

}   // namespace wince
