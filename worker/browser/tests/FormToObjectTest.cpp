// The form fields applied to the edited object: each group's fields with their corrections
// and messages, the order and the clearing of the message text, the reminder, address,
// calendar and recurrence blocks. Without a database: the calendars are looked up in a table.
#include "EditTexts.h"
#include "FormToObject.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "WebTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The tests also spell these ids out in field names and values, such as "CalEdit7", "CalCheck8",
// "TerminKalId" with "7" and "TerminId" with "500". A changed constant needs the same change
// there.
constexpr int32_t kEditKal = 7;     // a local calendar, the one the edit is for
constexpr int32_t kOtherKal = 8;    // another local calendar
constexpr int32_t kLinkedKal = 9;   // a calendar linked to another installation
constexpr int32_t kObjectId = 500;

// Stands in for the calendar table and is handed to ApplyFormFields. Ids 7 and 8 are local, 9 is
// linked, and another id such as 77 is unknown.
FormCalendar Lookup(int32_t id)
{
    if (id == kEditKal || id == kOtherKal)
        return FormCalendar::Local;
    return id == kLinkedKal ? FormCalendar::Linked : FormCalendar::Unknown;
}

// A field: a value, or none (written without "=").
struct F {
    const char* name;
    // nullptr and "" are different input: both arrive as an empty string, but the request
    // parameter's third member is false for nullptr and true for "". Some fields treat the two
    // alike and others do not, so keep the distinction in new cases.
    const char* value;
};

// Builds an object that already carries id 500 and has calendar 7 as the one entry of its list.
// That is the starting point for the list checks: {7} means unchanged, {7, 8} means that 8 was
// added.
std::unique_ptr<OmbraObject> NewOfKind(int32_t kind)
{
    std::unique_ptr<OmbraObject> o;
    switch (kind) {
    case KalObjectTermin: o = std::make_unique<OmbraTermin>(); break;
    case KalObjectTerminW: o = std::make_unique<OmbraTerminW>(); break;
    case KalObjectEreignis: o = std::make_unique<OmbraEreignis>(); break;
    case KalObjectEreignisW: o = std::make_unique<OmbraEreignisW>(); break;
    case KalObjectAufgabe: o = std::make_unique<OmbraAufgabe>(); break;
    default: o = std::make_unique<OmbraAufgabeW>(); break;
    }
    o->SetId(kObjectId, 0);
    o->GetIdList().AddId(kEditKal);
    return o;
}

// Goes by the numeric order of the kinds: up to 2 is an appointment, 3 and 4 a task, above that an
// event. NewOfKind chooses by the named constants, so the two must agree, or the posted ids would
// carry the prefix of another family.
const char* FamilyPrefix(int32_t kind)
{
    return kind <= 2 ? "Termin" : kind <= 4 ? "Aufgabe" : "Ereignis";
}

// A state editing an object of the kind; the request carries the edit's ids, then the fields.
struct Edit {
    // With withObject false the kind and the calendar are still set but EditObject stays empty, so
    // the accessors below that dereference it must not be called.
    explicit Edit(int32_t kind, bool withObject = true)
    {
        state.EditType = kind;
        state.EditKal = kEditKal;
        if (withObject)
            state.EditObject = NewOfKind(kind);
    }
    // Applies one form to the state. The state is kept between calls, so a second Post on the same
    // Edit works on what the first one left behind. The ids have to match EditKal and the object's
    // id, otherwise the groups refuse their fields with text 26.
    void Post(std::initializer_list<F> fields, bool withIds = true)
    {
        IServerRequest r;
        if (withIds) {
            std::string prefix = FamilyPrefix(state.EditType);
            r.parameters.push_back({prefix + "KalId", std::to_string(kEditKal), true});
            r.parameters.push_back({prefix + "Id", std::to_string(kObjectId), true});
        }
        for (const F& f : fields)
            r.parameters.push_back({f.name, f.value ? f.value : "", f.value != nullptr});
        ApplyFormFields(state, r, Lookup);
    }
    std::string Error() const { return state.EditErrorText.GetS(); }
    // The casts are to references, so asking for the wrong family throws std::bad_cast and fails
    // the test. A series kind works too: Termin() is also used on an OmbraTerminW.
    OmbraTermin& Termin() { return dynamic_cast<OmbraTermin&>(*state.EditObject); }
    OmbraEreignis& Ereignis() { return dynamic_cast<OmbraEreignis&>(*state.EditObject); }
    OmbraAufgabe& Aufgabe() { return dynamic_cast<OmbraAufgabe&>(*state.EditObject); }
    // Meant for the series kinds (those with W at the end), because the returned pointer is
    // dereferenced without a check.
    OmbraWiederkehrend& Serie() { return *state.EditObject->GetWiederkehrend(); }
    OmbraErinnerung& Reminder() { return state.EditObject->GetErinnerung(); }

    WebSessionState state;
};

// Builds an expected message from text numbers: below 52 from WebText, from 52 on from EditText.
// The texts are joined without a separator, so the order of the ids is part of the expectation.
// Texts({23, 80}) is WebText(23) followed directly by EditText(80).
std::string Texts(std::initializer_list<int> ids)
{
    std::string s;
    for (int id : ids)
        s += id < 52 ? WebText(id) : EditText(id);
    return s;
}

struct Case {
    const char* what;
    int32_t kind;
    std::vector<F> fields;
    // The whole expected message text. RunCases puts "old" there first, so "old" means the form
    // left the text alone, while "" means the text was cleared and nothing was reported.
    std::string error;
    // May be nullptr when the message alone matters; RunCases then skips it.
    std::function<void(Edit&)> check;
};

// Gives each case a new Edit, so no case sees the changes of another, and the trace names the case
// when a check fails. The request is put together here because the fields are held in a vector,
// which cannot be passed to Post's initializer_list.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Edit e(c.kind);
        // Without this earlier text, a form that clears the message could not be told from one
        // that does not touch it.
        e.state.EditErrorText = "old";
        IServerRequest r;
        std::string prefix = FamilyPrefix(c.kind);
        r.parameters.push_back({prefix + "KalId", std::to_string(kEditKal), true});
        r.parameters.push_back({prefix + "Id", std::to_string(kObjectId), true});
        for (const F& f : c.fields)
            r.parameters.push_back({f.name, f.value ? f.value : "", f.value != nullptr});
        ApplyFormFields(e.state, r, Lookup);
        EXPECT_EQ(e.Error(), c.error);
        if (c.check)
            c.check(e);
    }
}

// Besides the values themselves, the table covers which group a field belongs to. On an
// appointment, an event field gives text 24, a task field 25 and a recurrence field 27. A
// TerminText without a value, or an unknown name, leaves even the old message in place, although
// the ids were posted.
TEST(FormToObjectTest, AppointmentFields)
{
    RunCases({
        {"text, private, type, note",
         KalObjectTermin,
         {{"TerminText", "Board \t\xe2\x82\xac meeting"},
          {"TerminPrivat", "2"},
          {"TerminTyp", "3"},
          {"TerminNotiz", "a\r\nb"}},
         "",
         [](Edit& e) {
             // The tab and the multi-byte character must come through unchanged, as must the line
             // break in the note.
             EXPECT_EQ(std::string(e.Termin().GetText().GetS()), "Board \t\xe2\x82\xac meeting");
             // The flag is stored as 0 or 1: the posted "2" becomes 1.
             EXPECT_EQ(e.Termin().GetPrivate(), 1);
             EXPECT_EQ(e.Termin().GetTyp(), 3);
             EXPECT_STREQ(e.Termin().GetNotiz(), "a\r\nb");
         }},
        {"type 6 ignored, private 0",
         KalObjectTermin,
         {{"TerminTyp", "6"}, {"TerminPrivat", "0"}},
         "",
         [](Edit& e) {
             // An appointment type out of range is dropped without a message, so the new object's
             // 0 remains.
             EXPECT_EQ(e.Termin().GetTyp(), 0);
             EXPECT_EQ(e.Termin().GetPrivate(), 0);
         }},
        {"date, start and end",
         KalObjectTermin,
         {{"TerminDatum", "3.6.2026"}, {"TerminStart", "9:15"}, {"TerminEnd", "24:00"}},
         "",
         [](Edit& e) {
             // With dots the day comes first: "3.6.2026" is 3 June.
             EXPECT_EQ(e.Termin().GetDatum(), XDatum(3, 6, 2026));
             EXPECT_EQ(e.Termin().GetVon(), XTime(9, 15));
             // 24:00 is a valid end and is kept as hour 24, whereas the 25:00 of the next case is
             // refused.
             EXPECT_EQ(e.Termin().GetBis(), XTime(24, 0));
         }},
        {"bad date, begin and end append their lines",
         KalObjectTermin,
         {{"TerminDatum", "31.02.2008"}, {"TerminStart", "25:00"}, {"TerminEnd", "x"}, {"TerminText", "kept"}},
         Texts({52, 54, 55}),
         [](Edit& e) {
             // February 2008 has 29 days, so the 31st is refused and the date stays unset. The
             // three bad fields each add their own line: 52 for the date, 54 for the start and 55
             // for the end.
             EXPECT_FALSE(e.Termin().GetDatum().IsValid());
             EXPECT_EQ(std::string(e.Termin().GetText().GetS()), "kept") << "good fields apply beside bad ones";
         }},
        {"a date for a series",
         KalObjectTerminW,
         {{"TerminDatum", "3.6.2026"}},
         Texts({53}),
         [](Edit& e) { EXPECT_FALSE(e.Termin().GetDatum().IsValid()); }},
        {"completed",
         KalObjectTermin,
         {{"TerminErledigt", "1"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Termin().GetErledigt(), 1); }},
        {"completed of a series without occurrence", KalObjectTerminW, {{"TerminErledigt", "1"}}, Texts({56}), nullptr},
        {"a field without a value is not used", KalObjectTermin, {{"TerminText", nullptr}}, "old", nullptr},
        {"an event field while an appointment is edited",
         KalObjectTermin,
         {{"EreignisText", "x"}},
         Texts({24}),
         nullptr},
        {"a task field while an appointment is edited",
         KalObjectTermin,
         {{"AufgabePrioritaet", "3"}},
         Texts({25}),
         nullptr},
        {"a recurrence field for a single object", KalObjectTermin, {{"SerieCheckType", "1"}}, Texts({27}), nullptr},
        {"only the page",
         KalObjectTermin,
         {{"ObjectPage", "2"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.state.ObjectPage, 2); }},
        {"a page outside 0..3",
         KalObjectTermin,
         {{"ObjectPage", "4"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.state.ObjectPage, 0); }},
        {"no known field keeps the old text", KalObjectTermin, {{"Unknown", "1"}}, "old", nullptr},
    });
}

TEST(FormToObjectTest, AppointmentFieldWhileATaskIsEditedReplacesTheText)
{
    Edit e(KalObjectAufgabe);
    // The task field is posted first. If the posted order decided, text 23 would replace text 80
    // and stand alone; the expected 23 followed by 80 shows that the groups have a fixed order.
    e.Post({{"AufgabeDauer", "3"}, {"TerminText", "x"}});
    // Appointment fields come first: the group check's text replaces, the task's line appends.
    EXPECT_EQ(e.Error(), Texts({23, 80}));
}

// The counterpart of the case in which completing a series without an occurrence gives text 56:
// once an occurrence has been selected, the same field is accepted.
TEST(FormToObjectTest, CompletionOfASelectedOccurrence)
{
    Edit e(KalObjectTerminW);
    e.Serie().SetBeginW(XDatum(1, 6, 2026));
    // Type 0 with parameter 1 repeats every day, so a series beginning on 1 June has an occurrence
    // on 3 June, the date selected next.
    e.Serie().SetTypW(0);
    e.Serie().SetParamW(0, 1);
    // An ASSERT, since the rest proves nothing if the occurrence could not be selected.
    ASSERT_EQ(e.Serie().SetDatumW(XDatum(3, 6, 2026), 1), 1);
    e.Post({{"TerminErledigt", "1"}});
    EXPECT_EQ(e.Error(), "");
    EXPECT_EQ(e.Termin().GetErledigt(), 1);
}

// Runs through all six kinds, because a missing object must be noticed whatever EditType says. The
// task group is checked after the others, which is why its text 25 is the one left, even when the
// kind is a task.
TEST(FormToObjectTest, WithoutAnEditedObjectOnlyThePageApplies)
{
    for (int32_t kind : {1, 2, 3, 4, 5, 6}) {
        Edit e(kind, false);
        e.Post({{"TerminText", "x"},
                {"ObjectPage", "3"},
                {"AlarmCheckType1", "ON"},
                {"EreignisText", "y"},
                {"AufgabeText", "z"}});
        EXPECT_EQ(e.state.ObjectPage, 3);
        EXPECT_EQ(e.Error(), Texts({25})) << kind << ": each group's check replaced the text, the last one stays";
    }
}

// The relative block reports 57 for the amount, 58 for the unit, 59 for an empty time that is
// needed and 60 for a missing field. The fixed block reports 61 for the date, 62 for the time and
// 63 for a missing field. A block with an error does not switch the reminder on. The boxes accept
// both "on" and "ON", unlike the calendar boxes.
TEST(FormToObjectTest, Reminder)
{
    // Expects a relative reminder, type 0. The mode is the posted unit and the parameter the
    // posted amount: 15 with unit 0 gives mode 0 and parameter 15. An empty time is fine for unit
    // 0, but the field must still be posted; unit 2, days, needs a real time.
    auto relative = [](int mode, int amount) {
        return [mode, amount](Edit& e) {
            EXPECT_EQ(e.Reminder().GetValid(), 1);
            EXPECT_EQ(e.Reminder().GetTyp(), 0);
            EXPECT_EQ(e.Reminder().GetMode(), mode);
            EXPECT_EQ(e.Reminder().GetParam(), amount);
        };
    };
    auto off = [](Edit& e) { EXPECT_EQ(e.Reminder().GetValid(), 0); };
    RunCases({
        {"15 minutes, empty time",
         KalObjectTermin,
         {{"AlarmCheckType1", "on"}, {"AlarmType1Value", "15"}, {"AlarmType1Unit", "0"}, {"AlarmType1Time", ""}},
         "",
         relative(0, 15)},
        {"2 days at 8:30",
         KalObjectTermin,
         {{"AlarmCheckType1", "ON"}, {"AlarmType1Value", "2"}, {"AlarmType1Unit", "2"}, {"AlarmType1Time", "8:30"}},
         "",
         [&](Edit& e) {
             // relative is captured by reference, which holds because RunCases has finished before
             // relative goes out of scope.
             relative(2, 2)(e);
             EXPECT_EQ(e.Reminder().GetZeitEntered(), XTime(8, 30));
         }},
        {"days with an empty time",
         KalObjectTermin,
         {{"AlarmCheckType1", "on"}, {"AlarmType1Value", "15"}, {"AlarmType1Unit", "2"}, {"AlarmType1Time", ""}},
         Texts({59}),
         off},
        {"time missing",
         KalObjectTermin,
         {{"AlarmCheckType1", "ON"}, {"AlarmType1Value", "15"}, {"AlarmType1Unit", "0"}},
         Texts({60}),
         off},
        {"amount beyond 10000",
         KalObjectTermin,
         {{"AlarmCheckType1", "ON"}, {"AlarmType1Value", "10001"}, {"AlarmType1Unit", "0"}, {"AlarmType1Time", ""}},
         Texts({57}),
         off},
        {"unit 5",
         KalObjectTermin,
         {{"AlarmCheckType1", "ON"}, {"AlarmType1Value", "1"}, {"AlarmType1Unit", "5"}, {"AlarmType1Time", ""}},
         Texts({58}),
         off},
        {"fixed",
         KalObjectEreignis,
         {{"AlarmCheckType2", "ON"}, {"AlarmType2Date", "1.2.2027"}, {"AlarmType2Time", "8:30"}},
         "",
         [](Edit& e) {
             EXPECT_EQ(e.Reminder().GetValid(), 1);
             // Type 1 is the fixed reminder. It also wins when both boxes are on, as the last case
             // shows.
             EXPECT_EQ(e.Reminder().GetTyp(), 1);
             EXPECT_EQ(e.Reminder().GetDatum(), XDatum(1, 2, 2027));
             EXPECT_EQ(e.Reminder().GetZeit(), XTime(8, 30));
             // The fixed time is stored twice, as the reminder's time and as the time entered.
             EXPECT_EQ(e.Reminder().GetZeitEntered(), XTime(8, 30));
         }},
        {"fixed with a bad date and time",
         KalObjectEreignis,
         {{"AlarmCheckType2", "ON"}, {"AlarmType2Date", "31.2.2027"}, {"AlarmType2Time", "8:61"}},
         Texts({61, 62}),
         off},
        {"fixed without time",
         KalObjectEreignis,
         {{"AlarmCheckType2", "ON"}, {"AlarmType2Date", "1.2.2027"}},
         Texts({63}),
         off},
        {"both on: the fixed one wins",
         KalObjectAufgabe,
         {{"AlarmCheckType1", "ON"},
          {"AlarmType1Value", "5"},
          {"AlarmType1Unit", "1"},
          {"AlarmType1Time", ""},
          {"AlarmCheckType2", "ON"},
          {"AlarmType2Date", "1.2.2027"},
          {"AlarmType2Time", "9:00"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Reminder().GetTyp(), 1); }},
    });
}

// An unchecked box is not posted by a browser, so the code has to recognise the sub-form by its
// other fields before it may take a missing box as "off".
TEST(FormToObjectTest, ReminderSwitchedOffByTheSubFormWithBothBoxesUnchecked)
{
    for (bool subFormPosted : {true, false}) {
        Edit e(KalObjectTermin);
        e.Reminder().SetValid(1);
        e.Reminder().SetTyp(1);
        // A single reminder field, even without a value, is enough to show that the sub-form was
        // there. With only TerminText posted, the existing reminder must survive.
        if (subFormPosted)
            e.Post({{"AlarmType1Value", nullptr}});
        else
            e.Post({{"TerminText", "x"}});
        EXPECT_EQ(e.Reminder().GetValid(), subFormPosted ? 0 : 1);
    }
    // One box not checked switches off only a reminder of its own kind.
    Edit e(KalObjectTermin);
    e.Reminder().SetValid(1);
    e.Reminder().SetTyp(1);
    // The existing reminder is a fixed one. The relative box being off therefore does not touch
    // it, and the bad time "x" keeps the fixed block from being applied, so it stays on as it was.
    e.Post({{"AlarmCheckType1", "off"},
            {"AlarmCheckType2", "ON"},
            {"AlarmType2Date", "1.2.2027"},
            {"AlarmType2Time", "x"}});
    EXPECT_EQ(e.Reminder().GetValid(), 1);
    // Now the box of the reminder's own kind is off. The relative block is on but incomplete, so
    // it puts nothing in its place and the reminder ends up off.
    e.Post({{"AlarmCheckType1", "on"}, {"AlarmCheckType2", "off"}});
    EXPECT_EQ(e.Reminder().GetValid(), 0) << "60 for the relative block, the fixed one switched off";
}

TEST(FormToObjectTest, ReminderAddressesReplaceTheListUpToTheFirstMissingNumber)
{
    struct AddressCase {
        std::vector<F> fields;
        std::vector<std::string> expected;
    };
    // In order: an empty address is skipped but does not end the list; numbers 0 and 2 without 1
    // stop after 0; number 0 without a value still empties the list; and without number 0 the list
    // is not replaced, so the old address stays.
    const AddressCase cases[] = {
        {{{"AlarmEMail0", ""}, {"AlarmEMail1", "ann@example.com"}}, {"ann@example.com"}},
        {{{"AlarmEMail0", "ann@example.com"}, {"AlarmEMail2", "bob@example.com"}}, {"ann@example.com"}},
        {{{"AlarmEMail0", nullptr}}, {}},
        {{{"AlarmEMail1", "bob@example.com"}}, {"old@example.com"}},
    };
    for (const AddressCase& c : cases) {
        Edit e(KalObjectTermin);
        // The address held before the form tells an emptied or replaced list from an untouched
        // one.
        e.Reminder().AddEMail("old@example.com");
        IServerRequest r;
        r.parameters = {{"TerminKalId", "7", true}, {"TerminId", "500", true}};
        for (const F& f : c.fields)
            r.parameters.push_back({f.name, f.value ? f.value : "", f.value != nullptr});
        ApplyFormFields(e.state, r, Lookup);
        std::vector<std::string> got;
        String a;
        for (int i = 0; i < e.Reminder().GetEMailCount() && e.Reminder().GetEMail(i, a); ++i)
            got.push_back(a.GetS());
        EXPECT_EQ(got, c.expected) << c.fields[0].name;
    }
}

// CalEdit with an id says that the calendar was on the form, and CalCheck with the same id whether
// it is chosen. Only the exact "ON" adds: "on" or a missing box removes the calendar. Linked (9)
// and unknown (77) calendars are passed over without a message, and removing the last calendar is
// accepted too.
TEST(FormToObjectTest, Calendars)
{
    // Compares the whole list including its order, so an added calendar is expected at the end.
    auto inList = [](std::vector<int32_t> ids) {
        return [ids](Edit& e) {
            std::vector<int32_t> got;
            for (int i = 0; i < e.state.EditObject->GetIdList().GetCount(); ++i)
                got.push_back(e.state.EditObject->GetIdList()[i]);
            EXPECT_EQ(got, ids);
        };
    };
    RunCases({
        {"check box \"on\" removes", KalObjectTermin, {{"CalEdit7", ""}, {"CalCheck7", "on"}}, "", inList({})},
        {"check box \"ON\" adds", KalObjectTermin, {{"CalEdit8", ""}, {"CalCheck8", "ON"}}, "", inList({7, 8})},
        {"no check box removes",
         KalObjectTermin,
         {{"CalEdit7", ""}, {"CalEdit8", ""}, {"CalCheck8", "ON"}},
         "",
         inList({8})},
        {"linked and unknown calendars are skipped",
         KalObjectTermin,
         {{"CalEdit9", ""}, {"CalCheck9", "ON"}, {"CalEdit77", ""}, {"CalCheck77", "ON"}},
         "",
         inList({7})},
        {"the name's case counts", KalObjectTermin, {{"caledit7", ""}}, "old", inList({7})},
        {"confirmation asked",
         KalObjectEreignis,
         {{"CalEdit8", ""}, {"CalCheck8", "ON"}, {"CalAsk8", "1"}},
         "",
         [](Edit& e) {
             EXPECT_EQ(e.state.EditObject->GetIdList().GetAsk(8), 1);
             // No CalAskLogin was posted, so the setter is 0.
             EXPECT_EQ(e.state.EditObject->GetIdList().GetAskLogin(8), 0);
         }},
        {"confirmation state outside 0..3",
         KalObjectEreignis,
         {{"CalEdit8", ""}, {"CalCheck8", "ON"}, {"CalAsk8", "4"}, {"CalAskLogin8", "12"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.state.EditObject->GetIdList().GetAsk(8), 0); }},
    });
}

TEST(FormToObjectTest, ConfirmationSetterIsTheHeldOneOrTheSessionsOwn)
{
    // Without a login the session's own id is 0: a posted setter other than the one the object
    // holds becomes 0, never the posted login.
    struct SetterCase {
        const char* posted;
        int32_t expected;
    };
    for (SetterCase c : {SetterCase{"55", 55}, SetterCase{"999", 0}, SetterCase{"0", 0}}) {
        Edit e(KalObjectAufgabe);
        // Calendar 7 starts with setter 55. Posting 55 again keeps it, while 999 gives 0.
        e.state.EditObject->GetIdList().SetAsk(kEditKal, 2, 55);
        e.Post({{"CalEdit7", ""}, {"CalCheck7", "ON"}, {"CalAsk7", "2"}, {"CalAskLogin7", c.posted}});
        EXPECT_EQ(e.state.EditObject->GetIdList().GetAskLogin(kEditKal), c.expected) << c.posted;
    }
}

// Each value starts from state 1 with setter 55. Action 1 keeps the state but resets the setter to
// 0, 2 and 3 change the state and keep setter 55, 4 clears both, and the unknown 9 changes
// nothing.
TEST(FormToObjectTest, ConfirmationActions)
{
    struct RueckCase {
        const char* value;
        int32_t ask, setter;
    };
    for (RueckCase c : {RueckCase{"1", 1, 0}, RueckCase{"2", 2, 55}, RueckCase{"3", 3, 55}, RueckCase{"4", 0, 0},
                        RueckCase{"9", 1, 55}}) {
        Edit e(KalObjectTermin);
        e.state.EditObject->GetIdList().SetAsk(kEditKal, 1, 55);
        e.Post({{"TerminRueck", c.value}});
        EXPECT_EQ(e.state.EditObject->GetIdList().GetAsk(kEditKal), c.ask) << c.value;
        EXPECT_EQ(e.state.EditObject->GetIdList().GetAskLogin(kEditKal), c.setter) << c.value;
    }
}

// Numbers out of range are replaced by a fixed default instead of the nearest limit: a count of
// 20000 gives 1, day 40 gives 1, and weekday 7 gives 0. A field missing altogether is an error,
// with texts 70 to 75 for the repeat kinds, 67 for the end date and 68 for the count.
TEST(FormToObjectTest, Recurrence)
{
    // Ending by count and ending by date exclude each other, so the end date must be unset. A
    // count of 0 stands for a series without end.
    auto count = [](int n) {
        return [n](Edit& e) {
            EXPECT_EQ(e.Serie().GetMaxZahlW(), n);
            EXPECT_FALSE(e.Serie().GetEndW().IsValid());
        };
    };
    // Checks just the parameters given; with an empty list, as for working days, the type alone is
    // compared.
    auto kind = [](int t, std::vector<int> params) {
        return [t, params](Edit& e) {
            EXPECT_EQ(e.Serie().GetTypW(), t);
            for (size_t i = 0; i < params.size(); ++i)
                EXPECT_EQ(e.Serie().GetParamW(int(i)), params[i]) << i;
        };
    };
    // The weekdays form a bit mask with Monday as bit 0: Monday and Friday give 1 + 16 = 17, and
    // Sunday's "yes" does not count as checked. Months are numbered from 0, so 11 is December, and
    // the invalid 12 becomes 1, February. An end date with slashes has the month first:
    // "12/31/2026" is 31 December. End type 3 is reported as 65 even on a single object, before
    // the group check could answer with 27.
    RunCases({
        {"start",
         KalObjectTerminW,
         {{"SerieStart", "2.3.2026"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Serie().GetBeginW(), XDatum(2, 3, 2026)); }},
        {"bad start", KalObjectTerminW, {{"SerieStart", "2.13.2026"}}, Texts({64}), nullptr},
        {"count 0 gives one", KalObjectTerminW, {{"SerieEndType", "2"}, {"SerieEndParam", "0"}}, "", count(1)},
        {"count 20000 gives one", KalObjectTerminW, {{"SerieEndType", "2"}, {"SerieEndParam", "20000"}}, "", count(1)},
        {"count 12", KalObjectEreignisW, {{"SerieEndType", "2"}, {"SerieEndParam", "12"}}, "", count(12)},
        {"no count", KalObjectEreignisW, {{"SerieEndType", "2"}}, Texts({68}), nullptr},
        {"end date",
         KalObjectAufgabeW,
         {{"SerieEndType", "1"}, {"SerieEndParam", "12/31/2026"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Serie().GetEndW(), XDatum(31, 12, 2026)); }},
        {"bad end date", KalObjectAufgabeW, {{"SerieEndType", "1"}, {"SerieEndParam", "x"}}, Texts({66}), nullptr},
        {"no end date", KalObjectAufgabeW, {{"SerieEndType", "1"}}, Texts({67}), nullptr},
        {"no end", KalObjectTerminW, {{"SerieEndType", "0"}}, "", count(0)},
        {"end type 3", KalObjectTerminW, {{"SerieEndType", "3"}}, Texts({65}), nullptr},
        {"end type 3 on a single object: before the check",
         KalObjectTermin,
         {{"SerieEndType", "3"}},
         Texts({65}),
         nullptr},
        {"every 0 days gives 1", KalObjectTerminW, {{"SerieCheckType", "0"}, {"SerieType1Day", "0"}}, "", kind(0, {1})},
        {"every n days missing", KalObjectTerminW, {{"SerieCheckType", "0"}}, Texts({70}), nullptr},
        {"working days", KalObjectTerminW, {{"SerieCheckType", "1"}}, "", kind(1, {})},
        {"weeks on Monday and Friday",
         KalObjectTerminW,
         {{"SerieCheckType", "2"},
          {"SerieType3Week", "2"},
          {"SerieType3Monday", "on"},
          {"SerieType3Friday", "ON"},
          {"SerieType3Sunday", "yes"}},
         "",
         kind(2, {2, 17})},
        {"weeks without a day",
         KalObjectTerminW,
         {{"SerieCheckType", "2"}, {"SerieType3Week", "20000"}},
         "",
         kind(2, {1, 0})},
        {"weeks missing", KalObjectTerminW, {{"SerieCheckType", "2"}}, Texts({71}), nullptr},
        {"day 40 of every 0 months",
         KalObjectTerminW,
         {{"SerieCheckType", "3"}, {"SerieType4Day", "40"}, {"SerieType4Month", "0"}},
         "",
         kind(3, {1, 1})},
        {"months missing", KalObjectTerminW, {{"SerieCheckType", "3"}, {"SerieType4Day", "4"}}, Texts({72}), nullptr},
        {"n-th weekday",
         KalObjectTerminW,
         {{"SerieCheckType", "4"}, {"SerieType5Day", "5"}, {"SerieType5Weekday", "7"}, {"SerieType5Month", "10000"}},
         "",
         kind(4, {0, 0, 1})},
        {"n-th weekday missing", KalObjectTerminW, {{"SerieCheckType", "4"}}, Texts({73}), nullptr},
        {"yearly, month 12 gives February",
         KalObjectTerminW,
         {{"SerieCheckType", "5"}, {"SerieType6Day", "3"}, {"SerieType6Month", "12"}},
         "",
         kind(5, {3, 1})},
        {"yearly missing", KalObjectTerminW, {{"SerieCheckType", "5"}}, Texts({74}), nullptr},
        {"yearly n-th weekday",
         KalObjectTerminW,
         {{"SerieCheckType", "6"}, {"SerieType7Day", "4"}, {"SerieType7Weekday", "6"}, {"SerieType7Month", "11"}},
         "",
         kind(6, {4, 6, 11})},
        {"yearly n-th weekday missing", KalObjectTerminW, {{"SerieCheckType", "6"}}, Texts({75}), nullptr},
        {"kind 7", KalObjectTerminW, {{"SerieCheckType", "7"}}, Texts({69}), nullptr},
    });
}

// A single event has a begin and an end date, a series event a length instead; posting a length
// for a single event gives text 76. Type 5 is still accepted and 6 is ignored without a message.
TEST(FormToObjectTest, EventFields)
{
    // For a series the end field holds the length as a plain number of days, so its raw value is
    // compared. Lengths of 0 and 5000 are both out of range and become 1.
    auto days = [](uint32_t n) { return [n](Edit& e) { EXPECT_EQ(e.Ereignis().GetBis().GetValue(), n); }; };
    RunCases({
        {"begin, end, type, private",
         KalObjectEreignis,
         {{"EreignisText", "Fair"},
          {"EreignisStart", "1.6.2026"},
          {"EreignisEnd", "3.6.2026"},
          {"EreignisTyp", "5"},
          {"EreignisPrivat", "1"}},
         "",
         [](Edit& e) {
             EXPECT_EQ(e.Ereignis().GetVon(), XDatum(1, 6, 2026));
             EXPECT_EQ(e.Ereignis().GetBis(), XDatum(3, 6, 2026));
             EXPECT_EQ(e.Ereignis().GetTyp(), 5);
             EXPECT_EQ(e.Ereignis().GetPrivate(), 1);
         }},
        {"bad begin and end",
         KalObjectEreignis,
         {{"EreignisStart", "x"}, {"EreignisEnd", "32.1.2026"}},
         Texts({77, 78}),
         nullptr},
        {"type 6 ignored",
         KalObjectEreignis,
         {{"EreignisTyp", "6"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Ereignis().GetTyp(), 0); }},
        {"a length for a single event", KalObjectEreignis, {{"EreignisDauer", "3"}}, Texts({76}), nullptr},
        {"length 7", KalObjectEreignisW, {{"EreignisDauer", "7"}}, "", days(7)},
        {"length 0 gives one day", KalObjectEreignisW, {{"EreignisDauer", "0"}}, "", days(1)},
        {"length 5000 gives one day", KalObjectEreignisW, {{"EreignisDauer", "5000"}}, "", days(1)},
        {"completed of a series without occurrence",
         KalObjectEreignisW,
         {{"EreignisErledigt", "1"}},
         Texts({79}),
         nullptr},
        {"completed",
         KalObjectEreignis,
         {{"EreignisErledigt", "1"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Ereignis().GetErledigt(), 1); }},
    });
}

// A single task takes dates, a series task a length. In a series, a posted begin or end is refused
// with 82 and 84 even when it is empty, and a length on a single task gives 80. Bad dates of a
// single task give 81 and 83.
TEST(FormToObjectTest, TaskFields)
{
    RunCases({
        {"text with the reminder at the end",
         KalObjectAufgabe,
         {{"AufgabeText", "Report"}, {"AufgabeAlarmEnd", "on"}},
         "",
         [](Edit& e) {
             EXPECT_EQ(std::string(e.Aufgabe().GetText().GetS()), "Report");
             // The box for the reminder at the end is posted beside the text; without it the value
             // is 0.
             EXPECT_EQ(e.Aufgabe().GetAlarmBis(), 1);
         }},
        {"text without the end box",
         KalObjectAufgabe,
         {{"AufgabeText", "Report"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Aufgabe().GetAlarmBis(), 0); }},
        {"begin and end",
         KalObjectAufgabe,
         {{"AufgabeStart", "1.6.2026"}, {"AufgabeEnd", "5.6.2026"}},
         "",
         [](Edit& e) {
             EXPECT_EQ(e.Aufgabe().GetVon(), XDatum(1, 6, 2026));
             EXPECT_EQ(e.Aufgabe().GetBis(), XDatum(5, 6, 2026));
         }},
        {"bad begin and end", KalObjectAufgabe, {{"AufgabeStart", "x"}, {"AufgabeEnd", "y"}}, Texts({81, 83}), nullptr},
        {"begin and end in a series",
         KalObjectAufgabeW,
         {{"AufgabeStart", ""}, {"AufgabeEnd", nullptr}},
         Texts({82, 84}),
         nullptr},
        {"a length for a single task", KalObjectAufgabe, {{"AufgabeDauer", "2"}}, Texts({80}), nullptr},
        {"length 0 of a series gives one day",
         KalObjectAufgabeW,
         {{"AufgabeDauer", "-3"}},
         "",
         [](Edit& e) { EXPECT_EQ(e.Aufgabe().GetBis().GetValue(), 1u); }},
        {"type 5 ignored, priority 11 gives 0",
         KalObjectAufgabe,
         {{"AufgabeTyp", "5"}, {"AufgabePrioritaet", "11"}},
         "",
         [](Edit& e) {
             // Type 5 and priority 11 are each one above the highest accepted value; type 4 and
             // priority 10 in the next case are still taken.
             EXPECT_EQ(e.Aufgabe().GetTyp(), 0);
             EXPECT_EQ(e.Aufgabe().GetPrioritaet(), 0);
         }},
        {"type 4, priority 10",
         KalObjectAufgabe,
         {{"AufgabeTyp", "4"}, {"AufgabePrioritaet", "10"}},
         "",
         [](Edit& e) {
             EXPECT_EQ(e.Aufgabe().GetTyp(), 4);
             EXPECT_EQ(e.Aufgabe().GetPrioritaet(), 10);
         }},
        {"completed of a series without occurrence",
         KalObjectAufgabeW,
         {{"AufgabeErledigt", "1"}},
         Texts({85}),
         nullptr},
    });
}

TEST(FormToObjectTest, EmptiedTaskDatesRemoveThem)
{
    // The casts give both elements the same type. A plain "" beside nullptr would leave the
    // element type of the braced list undeducible.
    for (const char* value : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        Edit e(KalObjectAufgabe);
        // Both dates are set first, so that finding them invalid afterwards proves they were
        // removed. A date field without a value counts as emptied here, unlike a TerminText
        // without a value, which is ignored.
        e.Aufgabe().SetVon(XDatum(1, 1, 2026));
        e.Aufgabe().SetBis(XDatum(2, 1, 2026));
        e.Post({{"AufgabeStart", value}, {"AufgabeEnd", value}});
        EXPECT_EQ(e.Error(), "");
        EXPECT_FALSE(e.Aufgabe().GetVon().IsValid());
        EXPECT_FALSE(e.Aufgabe().GetBis().IsValid());
    }
}

TEST(FormToObjectTest, StaleFormChangesNothing)
{
    // A form of another object (its ids do not name the edit) is refused by every group.
    Edit e(KalObjectTermin);
    IServerRequest r;
    // The calendar id matches, but 501 is not the edited object's 500; one wrong id is enough for
    // the refusal.
    r.parameters = {{"TerminKalId", "7", true},      {"TerminId", "501", true}, {"TerminText", "x", true},
                    {"AlarmCheckType1", "ON", true}, {"CalEdit8", "", true},    {"CalCheck8", "ON", true}};
    ApplyFormFields(e.state, r, Lookup);
    // Text 26 appears once although several groups refuse, because each group's check replaces the
    // text instead of appending to it.
    EXPECT_EQ(e.Error(), Texts({26}));
    EXPECT_EQ(std::string(e.Termin().GetText().GetS()), "");
    // The list still holds just calendar 7; the checked calendar 8 was not added.
    EXPECT_EQ(e.state.EditObject->GetIdList().GetCount(), 1);
}

}   // namespace
