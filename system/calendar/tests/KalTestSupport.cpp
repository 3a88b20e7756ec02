/*
 * Gives each scenario test a fresh calendar database on top of the base fixture's file set `fs`,
 * and keeps the ids of its administrator and first calendar. The helpers then work on that same
 * `fs`, so an engine from Engine and a login from AddLogin meet in the stored data.
 */
#include "KalTestSupport.h"

void KalFixture::SetUp()
{
    StoreFixture::SetUp();
    // A low iteration count keeps the tests fast; the record keeps its count, so the rules
    // are the same.
    KalPassword::SetIterations(1000);
    ASSERT_EQ(OmbraKalender::CreateDatabase(fs, "admin", AdminPassword, "Office", &adminId, &firstKal), 0)
        << TakeErrorText();
}

void KalFixture::TearDown()
{
    // The count is set by a static call and not on the fixture, so tests that run later would
    // inherit the low value.
    KalPassword::SetIterations(KalPassword::DefaultIterations);
    StoreFixture::TearDown();
}

std::unique_ptr<OmbraKalender> KalFixture::Engine()
{
    auto k = std::make_unique<OmbraKalender>(fs);
    EXPECT_TRUE(k->IsReady()) << TakeErrorText();
    return k;
}

int32_t KalFixture::AddCalendar(OmbraKalender& k, const char* name, int32_t colour)
{
    OmbraBenutzer cal;
    cal.SetId(k.GetNextId(1));
    cal.SetText(name);
    cal.SetFarbe(colour);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns one.
    EXPECT_EQ(k.SaveBenutzer(&cal), 0) << TakeErrorText();
    return cal.GetId();
}

int32_t KalFixture::AddLogin(const char* name, const char* password,
                             std::initializer_list<std::pair<int32_t, int32_t>> rights, int admin, int32_t defaultKal)
{
    OmbraLogin login(fs, OmbraKalender::NextId(fs, 1));
    login.SetName(name);
    EXPECT_EQ(login.SetPassWort(password), 0);
    login.SetAdmin(admin);
    login.SetDefaultKal(defaultKal);
    for (const auto& r : rights)
        login.SetKalRecht(r.first, r.second);
    EXPECT_EQ(login.Save(fs), 0) << TakeErrorText();
    return login.GetId();
}

XDatum Day(int d, int m, int y)
{
    return XDatum(d, m, y);
}
