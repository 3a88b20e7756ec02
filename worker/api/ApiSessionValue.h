#pragma once
// ApiSessionValue: what a client-interface login keeps in its session, under the name
// "TDWTidoraSession": the accepted login and the object-stream version agreed with the client
// (1 to 3), used for every object and search stream of the session in both directions.
//
// The session owns the value. A value replaced by a later login while another request of the
// same session still works with it is kept until that request gives the session back
// (IServer's retired values), so a running handler never sees its login deleted.
#include "SessionLogin.h"
#include "SessionValue.h"

#include <memory>

inline constexpr char ApiSessionValueName[] = "TDWTidoraSession";

class ApiSessionValue : public SessionValue {
public:
    ApiSessionValue(int version, std::unique_ptr<SessionLogin> login) : streamVersion(version), login(std::move(login))
    {
    }

    int streamVersion;
    std::unique_ptr<SessionLogin> login;
};

// The version a login request asks for ("Version": missing or without value 1; else its number,
// raised to 1 and lowered to 3).
int ApiGrantedVersion(const char* requested);
