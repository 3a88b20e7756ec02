// The client's application instance on "qu.ini".
#include "FrameTestFolder.h"
#include "KalAMInst.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls, so the tests can tell a restart, which is one stop and one start, from a call
// that changed nothing.
class FakeReminder : public ReminderControl {
public:
    int starts = 0, stops = 0;
    bool running = false;
    int Start() override
    {
        ++starts;
        running = true;
        return 0;
    }
    void Stop() override
    {
        ++stops;
        running = false;
    }
    bool IsRunning() const override { return running; }
};

// The first three rows lack the ODBC section and must yield its defaults. A negative workstation
// number such as -3 reads as -1, the same as a missing one, and the last row shows that section
// and key names match in either case.
TEST(KalAMInst, ReadsWorkstationAndOdbcSection)
{
    FrameTestFolder folder("inst");
    struct Case {
        const char* text;
        long platz;
        const char* source;
        const char* user;
        const char* password;
    } const cases[] = {
        {"", -1, "Tidora", "sysdba", ""},
        {"[Allgemein]\nUnserPlatz=4\n", 4, "Tidora", "sysdba", ""},
        {"[Allgemein]\nUnserPlatz=-3\n", -1, "Tidora", "sysdba", ""},
        {"[allgemein]\nunserplatz=12\n[TidoraOdbc]\nDataSource=Office\nUser=anna\nPassWord=s3cret\n", 12, "Office",
         "anna", "s3cret"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file name of its own for each row keeps one row's settings out of the next; the first
        // row writes no file at all.
        std::string name = "qu" + std::to_string(n++) + ".ini";
        if (*c.text)
            folder.Write(name, c.text);
        KalAMInst inst(folder.File(name).c_str());
        ASSERT_EQ(inst.ReadAllgemein(), 0);
        EXPECT_EQ(inst.GetPlatz(), c.platz) << c.text;
        inisectinfo* odbc = inst.GetSection("TidoraOdbc");
        ASSERT_NE(odbc, nullptr);
        // The section has its three entries even when the file does not name it, and they are read
        // by position, so their order matters here.
        ASSERT_EQ(odbc->GetCount(), 3);
        EXPECT_STREQ(odbc->GetEntry(0)->GetName(), "DataSource");
        EXPECT_STREQ(odbc->GetEntry(0)->GetS(), c.source) << c.text;
        EXPECT_STREQ(odbc->GetEntry(1)->GetS(), c.user) << c.text;
        EXPECT_STREQ(odbc->GetEntry(2)->GetS(), c.password) << c.text;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(inst.reminderState[k], 0);
        // Reading never writes the file.
        if (!*c.text) {
            EXPECT_FALSE(std::filesystem::exists(folder.File(name)));
        }
    }
}

TEST(KalAMInst, ReminderFollowsTheWatchedCalendarAndStopsWithTheInstance)
{
    // Declared outside the block so that it outlives the instance, which still calls Stop on it
    // while being destroyed.
    FakeReminder reminder;
    {
        KalAMInst inst("unused.ini");
        EXPECT_EQ(inst.StartReminder(), -1);   // nothing installed: nothing pretends to run
        EXPECT_FALSE(inst.IsReminderRunning());
        inst.SetReminderControl(&reminder);
        // No calendar chosen yet: nothing starts.
        EXPECT_EQ(inst.StartReminder(), 0);
        EXPECT_EQ(reminder.starts, 0);
        // Chosen while the thread is off: it stays off until started.
        inst.SetAlarmKal(12);
        EXPECT_EQ(reminder.starts, 0);
        EXPECT_EQ(inst.StartReminder(), 0);
        EXPECT_EQ(reminder.starts, 1);
        EXPECT_TRUE(inst.IsReminderRunning());
        // Another calendar restarts the running thread; the same one changes nothing.
        inst.SetAlarmKal(14);
        // The running thread is stopped before it is started for the new calendar: one stop so
        // far, two starts.
        EXPECT_EQ(reminder.stops, 1);
        EXPECT_EQ(reminder.starts, 2);
        inst.SetAlarmKal(14);
        EXPECT_EQ(reminder.starts, 2);
        // -1 (no calendar) still runs the thread; the flags are only stored.
        inst.SetAlarmKal(-1);
        // Unlike a calendar that was never set, a set value of -1 counts as a change from 14 and
        // restarts the thread, which makes two stops and three starts.
        EXPECT_EQ(reminder.starts, 3);
        inst.SetAlarmMail(1);
        inst.SetAlarmErledigt(1);
        EXPECT_EQ(inst.GetAlarmKal(), -1);
        EXPECT_EQ(inst.GetAlarmMail(), 1);
        EXPECT_EQ(inst.GetAlarmErledigt(), 1);
        EXPECT_EQ(reminder.starts, 3);
    }
    // Two stops came from the changes to 14 and to -1, the third from the end of the instance.
    EXPECT_EQ(reminder.stops, 3);
    EXPECT_FALSE(reminder.running);
}

}   // namespace
