#pragma once
// A scratch data folder with a started database and calendar data made by CreateDatabase,
// for the engine's scenario tests.
#include "KalPassword.h"
#include "OmbraKalender.h"
#include "StoreTestSupport.h"

#include <memory>

class KalFixture : public StoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new engine object on the file set (a program or a worker thread of its own).
    std::unique_ptr<OmbraKalender> Engine();
    // A calendar with that name, stored; its id.
    int32_t AddCalendar(OmbraKalender& k, const char* name, int32_t colour = 0x123456);
    // A login with that name and password, the rights per calendar, stored; its id.
    int32_t AddLogin(const char* name, const char* password, std::initializer_list<std::pair<int32_t, int32_t>> rights,
                     int admin = 0, int32_t defaultKal = 0);

    static constexpr const char* AdminPassword = "Adm1n-Start!";
    int32_t adminId = 0;
    int32_t firstKal = 0;
};

XDatum Day(int d, int m, int y);
