// What the reminder dialog shows and what its "Remind again" stores, on a real engine.
#include "KalTestSupport.h"
#include "ReminderDialogModel.h"

namespace {

class ReminderDialogModelTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
    }
    template <class T>
    void Store(T& o, const char* text)
    {
        o.GetIdList() = OmbraBenIdList();
        o.GetIdList().AddId(firstKal);
        o.SetText(text);
        ASSERT_EQ(k->SaveObject(&o), 0) << TakeErrorText();
    }
    OmbraErinnerung Due(const OmbraObject& o, XDatum day)
    {
        OmbraErinnerung record;
        EXPECT_EQ(record.Load(fs, o.GetId()), 0) << TakeErrorText();
        record.SetDatum(day);
        return record;
    }
    ReminderDialogText Compose(const OmbraErinnerung& record, int askRight)
    {
        return ComposeReminderText(*k, record, askRight, "No rights for the object!", "gone");
    }
    std::unique_ptr<OmbraKalender> k;
};

TEST_F(ReminderDialogModelTest, TextIsTheOccurrenceDateAndTheTextOrNoRights)
{
    auto weekly = k->CreateTerminW();   // every Monday at 00:05, 15 minutes before
    weekly->SetTypW(2);
    weekly->SetParamW(0, 1);
    weekly->SetParamW(1, 1);
    weekly->SetBeginW(XDatum(6, 11, 2023));
    weekly->SetVon(XTime(0, 5));
    weekly->SetBis(XTime(1, 0));
    OmbraErinnerung& e = weekly->GetErinnerung();
    e.SetValid(1);
    e.SetParam(15);
    e.SetZeitEntered(XTime(0, 0));
    Store(*weekly, "Weekly start");
    OmbraErinnerung sunday = Due(*weekly, XDatum(3, 12, 2023));

    // The ask-right hook's yes gives the text; without it the engine decides, and an engine
    // without a login sees nothing.
    ReminderDialogText shown = Compose(sunday, 1);
    EXPECT_EQ(shown.text, "04.12.2023: Weekly start");
    EXPECT_EQ(shown.date, XDatum(4, 12, 2023));
    EXPECT_TRUE(shown.occurrenceFound);
    shown = Compose(sunday, 0);
    EXPECT_EQ(shown.text, "04.12.2023: No rights for the object!");
    ASSERT_EQ(k->Login("admin", AdminPassword), 1);
    EXPECT_EQ(Compose(sunday, 0).text, "04.12.2023: Weekly start");

    // No occurrence reminds on a Wednesday: the record's own date.
    shown = Compose(Due(*weekly, XDatum(6, 12, 2023)), 1);
    EXPECT_FALSE(shown.occurrenceFound);
    EXPECT_EQ(shown.text, "06.12.2023: Weekly start");

    // The object is gone: the record's date and the text for that.
    OmbraErinnerung orphan = sunday;
    ASSERT_EQ(k->DeleteObject(weekly.get()), 0) << TakeErrorText();
    shown = Compose(orphan, 1);
    EXPECT_FALSE(shown.objectFound);
    EXPECT_EQ(shown.text, "03.12.2023: gone");
}

// "Remind again" stores the delayed moment, valid, and the day's list then holds it.
TEST_F(ReminderDialogModelTest, ADelayIsSavedAndFallsDueAgain)
{
    auto a = k->CreateTermin();
    a->SetDatum(XDatum(4, 12, 2023));
    a->SetVon(XTime(9, 0));
    a->SetBis(XTime(10, 0));
    OmbraErinnerung& e = a->GetErinnerung();
    e.SetValid(1);
    e.SetTyp(1);
    e.SetDatum(XDatum(4, 12, 2023));
    e.SetZeitEntered(XTime(8, 0));
    e.SetZeit(XTime(8, 0));
    Store(*a, "Dentist");
    OmbraErinnerung record = Due(*a, XDatum(4, 12, 2023));

    EXPECT_EQ(SaveReminderDelay(*k, record, -1, XDatum(4, 12, 2023), XTime(23, 58, 40)), 1);
    ASSERT_EQ(SaveReminderDelay(*k, record, 0, XDatum(4, 12, 2023), XTime(23, 58, 40)), 0) << TakeErrorText();
    OmbraErinnerung stored;
    ASSERT_EQ(stored.Load(fs, a->GetId()), 0);
    EXPECT_EQ(stored.GetDatum(), XDatum(5, 12, 2023));
    EXPECT_EQ(stored.GetZeit(), XTime(0, 3));
    EXPECT_EQ(stored.GetValid(), 1);
    KalReminderList list;
    ASSERT_EQ(k->GetErinnerungByDay(XDatum(5, 12, 2023), list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].reminder.GetObjectId(), a->GetId());
    EXPECT_EQ(list[0].reminder.GetZeit(), XTime(0, 3));
}

}   // namespace
