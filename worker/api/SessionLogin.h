#pragma once
// SessionLogin: the login that the client interface's login (ApiSessionValue) and the browser
// login (WebSessionState) keep in their session value: the calendar data's login of that name
// when the password matches (OmbraLogin's rules), owned by the value that holds it.
#include "DataBase.h"
#include "KalRechtMask.h"
#include "OmbraLogin.h"

class SessionLogin : public OmbraLogin {
public:
    SessionLogin(FileSet* fs, const char* name, const char* password) : OmbraLogin(fs, name, password) {}
    ~SessionLogin() override = default;

    // The web access right (bit 0x1 of the rights word) of a login whose password matched.
    static constexpr int32_t WebAccess = KalLoginRechtWeb;
    bool HasWebAccess() const { return IsValid() && (GetRechte() & WebAccess) != 0; }
};
