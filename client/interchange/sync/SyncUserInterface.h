#pragma once
// SyncUserInterface: what a synchronisation run asks of the user and shows to the user. The
// desktop client implements it with its progress window (SysWait), the login dialog 137 and
// the conflict dialog 196; tests implement it with scripted answers, so runs are tested
// without windows.
#include "OmbraObject.h"
#include "String.h"

class SyncUserInterface {
public:
    virtual ~SyncUserInterface() = default;

    // The progress window: opened with its title and first message, closed at the end of the
    // run. ShallAbort is nonzero once the user has cancelled it.
    virtual void ProgressStart(const String& title, const char* message) = 0;
    virtual void ProgressMessage(const char* message) = 0;
    virtual void ProgressWorkload(long workload) = 0;
    virtual void ProgressUpdate(long position) = 0;
    virtual int ShallAbort() = 0;
    virtual void ProgressEnd() = 0;

    // The login question for the other installation (dialog 137): name and password hold what
    // it shows at its start and receive what the user typed (at most 48 characters each); 1 for
    // "&OK", 0 for "&Cancel".
    virtual int AskLogin(const char* prompt, String& name, String& password) = 0;

    // The conflict question (dialog 196) for an object changed on both sides; local or remote
    // is null when that side deleted it. lastChoice is the radio button chosen last (0 double,
    // 1 local, 2 remote, 3 ignore), shown checked and updated on "&OK"; forAll receives 1 when
    // "Use this selection for all following conflicts" was checked. The answer: 0x100 double,
    // 0x400 local version, 0x800 remote version, 0x2000 ignore, 0 for "&Cancel".
    virtual int AskConflict(int kind, const OmbraObject* local, const OmbraObject* remote, int& lastChoice,
                            int& forAll) = 0;
};
