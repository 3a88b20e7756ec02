#pragma once
// LoginThrottle: slows the guessing of passwords through the login urls. Failed logins are
// counted per client address; from the third failure within `window` on, every further login
// attempt from that address waits (failures - 2) x `step` before its password is checked, at
// most `maxDelay`. A successful login clears the address; an address without a failure for
// `window` is forgotten. At most `maxAddresses` addresses are kept (the oldest go first).
#include "CheckedMutex.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    std::chrono::milliseconds step{1000};
    std::chrono::milliseconds maxDelay{10000};
    std::chrono::minutes window{15};
    size_t maxAddresses = 10000;

    // The wait before checking a login from the address.
    std::chrono::milliseconds DelayFor(const std::string& address);
    void Failed(const std::string& address);
    void Succeeded(const std::string& address);

private:
    struct Record {
        int failures = 0;
        Clock::time_point last;
    };
    void ForgetOldLocked(Clock::time_point now);

    CheckedMutex m_lock;
    std::map<std::string, Record> m_records;
};
