#pragma once
// TimeZoneScope: sets the TZ variable of the C library for the life of the object (tests that
// need a known time zone), and puts the old value back.
#include <cstdlib>
#include <ctime>
#include <string>

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        Set(zone);
    }
    ~TimeZoneScope()
    {
        if (m_had)
            Set(m_old.c_str());
        else
            Unset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    static void Set(const char* zone)
    {
#ifdef _WIN32
        _putenv_s("TZ", zone);
        _tzset();
#else
        setenv("TZ", zone, 1);
        tzset();
#endif
    }
    static void Unset()
    {
#ifdef _WIN32
        _putenv_s("TZ", "");
        _tzset();
#else
        unsetenv("TZ");
        tzset();
#endif
    }

    bool m_had = false;
    std::string m_old;
};
