/*
 * Answers late-bound calls, by member name and argument list, on a small model of Outlook:
 * application, name space, folders, items, recurrence patterns and user properties. A client
 * starts at the provider and walks down, each call returning either a value or the next object.
 * Calls enter through Counted::Call, which applies the common checks and then hands over to the
 * class's own Do. An item object and the pattern and user property objects obtained from it share
 * one Item in memory, so a change through one is seen by the others. That Item goes to the
 * OutlookStore singleton only when the client calls Save. Functions with an error parameter return
 * 0 for success and 1 or another nonzero value with a text for failure.
 */
#include "OutlookAutomation.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "OutlookStore.h"

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#endif

namespace outlook {

namespace {

bool Is(const std::string& a, const char* b)
{
    // The length test comes first, so the loop can index both strings with one counter.
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Is(a, b.c_str());
}

// Returning 1 lets a caller set the text and leave in one statement, "return Fail(error, ...)".
int Fail(std::string& error, std::string text)
{
    error = std::move(text);
    return 1;
}

// Texts, dates and Empty are refused rather than converted, so the text "5" is not a number here.
// On false, out is left unchanged.
bool ToLong(const AutomationValue& v, int32_t& out)
{
    switch (v.kind) {
    case AutomationValue::Long:
    case AutomationValue::Bool: out = v.l; return true;
    case AutomationValue::Double:
        // Written as a negated "less than" so that NaN, for which each comparison is false, is
        // refused too. The bound also keeps the rounded result inside int32_t.
        if (!(std::fabs(v.d) < 2147483647.0))
            return false;
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives
        // -3.
        out = static_cast<int32_t>(std::lround(v.d));
        return true;
    default: return false;
    }
}

// Dates are OLE dates: whole days since 30 December 1899, with the time of day as the fraction. On
// false, out may already hold a refused value, so callers convert into a temporary or a copy.
bool ToDate(const AutomationValue& v, double& out)
{
    switch (v.kind) {
    case AutomationValue::Date:
    case AutomationValue::Double: out = v.d; break;
    case AutomationValue::Long: out = v.l; break;
    case AutomationValue::Text: {
        std::string t = v.text;
        // Ten characters is the length of a date without a time, such as 2024-01-31; midnight is
        // added so that it has the full form for the parser.
        if (t.size() == 10)
            t += " 00:00:00";
        if (OleDateFromText(t, out) != 0) {
#ifdef _WIN32
            // The user's locale form, as the OLE conversion writes it (OleDateText on Windows).
            int n = MultiByteToWideChar(CP_ACP, 0, v.text.data(), static_cast<int>(v.text.size()), nullptr, 0);
            // The length was passed explicitly, so n counts no terminating zero and the string has
            // exactly the converted characters.
            std::wstring wide(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(CP_ACP, 0, v.text.data(), static_cast<int>(v.text.size()), wide.data(), n);
            VARIANT in, res;
            VariantInit(&in);
            VariantInit(&res);
            in.vt = VT_BSTR;
            in.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            HRESULT hr = VariantChangeType(&res, &in, 0, VT_DATE);
            // Frees the BSTR before the result is tested, so the failure path does not leak it.
            // The converted result is a plain VT_DATE and owns nothing.
            VariantClear(&in);
            if (FAILED(hr))
                return false;
            out = res.date;
#else
            return false;
#endif
        }
        break;
    }
    default: return false;
    }
    // The range of OLE dates, from 1 January 100 to midnight on 31 December 9999. NaN fails both
    // comparisons and is refused as well.
    return out >= -657434.0 && out <= 2958465.0;
}

// Whole numbers are written in decimal and Empty becomes an empty text; Bool, Double and Date are
// refused, and out then keeps its old content.
bool ToText(const AutomationValue& v, std::string& out)
{
    switch (v.kind) {
    case AutomationValue::Text: out = v.text; return true;
    case AutomationValue::Long: out = std::to_string(v.l); return true;
    case AutomationValue::Empty: out.clear(); return true;
    default: return false;
    }
}

AutomationValue FromProp(const PropValue& p)
{
    switch (p.type) {
    case PropValue::Text: return AutomationValue::MakeText(p.text);
    case PropValue::Long: return AutomationValue::MakeLong(p.l);
    case PropValue::Bool: return AutomationValue::MakeBool(p.l != 0);
    case PropValue::Date: return AutomationValue::MakeDate(p.d);
    }
    return {};
}

// The type already in p selects the conversion, so the caller must pass a property whose type is
// set; only the value changes.
bool ToProp(const AutomationValue& v, PropValue& p)
{
    switch (p.type) {
    case PropValue::Text: return ToText(v, p.text);
    case PropValue::Long: return ToLong(v, p.l);
    case PropValue::Bool: {
        int32_t l = 0;
        if (!ToLong(v, l))
            return false;
        // Any nonzero number becomes 1, so the -1 that OLE uses for true is stored as 1. A double
        // is rounded first: 0.4 counts as false.
        p.l = l != 0;
        return true;
    }
    case PropValue::Date: return ToDate(v, p.d);
    }
    return false;
}

// Method calls count as gets, because late-bound clients often cannot tell a method without
// arguments from a property. As a result, Save also runs when it is asked for as a property get.
bool IsGet(AutomationCall kind)
{
    return kind != AutomationCall::PropertyPut;
}

// The common entry of the automation objects. Call is final, so a derived class can't bypass the
// checks; it implements Do instead.
class Counted : public AutomationObject {
public:
    int Call(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
             AutomationValue& result, std::string& error) final
    {
        // Cleared first, so a failing call never leaves the caller with the result of an earlier
        // one.
        result = AutomationValue();
        // Runs before the name is looked up, so calls to unknown members are passed to it as well.
        if (OutlookFaults::CheckCall(name, error) != 0)
            return 1;
        const std::string& storeError = OutlookStore::Instance().LastError();
        // While the store reports an error, every member call fails with that text, even those
        // that would not touch the store.
        if (!storeError.empty())
            return Fail(error, storeError);
        return Do(kind, name, args, result, error);
    }

protected:
    virtual int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
                   AutomationValue& result, std::string& error) = 0;
};

using State = std::shared_ptr<Item>;

// The recurrence pattern of an item, edited in place. It holds the whole Item, so the pattern
// stays valid after the client lets go of the item object.
class PatternObject : public Counted {
public:
    explicit PatternObject(State s) : m_s(std::move(s)) {}

protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        RecurrencePattern& p = m_s->Pattern;
        // The tables map names to field addresses inside the shared pattern. The addresses also
        // identify the field below, where a write has side effects on others.
        struct L {
            const char* n;
            int32_t* f;
        } longs[] = {
            {"RecurrenceType", &p.RecurrenceType}, {"Interval", &p.Interval}, {"DayOfWeekMask", &p.DayOfWeekMask},
            {"DayOfMonth", &p.DayOfMonth},         {"Instance", &p.Instance}, {"MonthOfYear", &p.MonthOfYear},
            {"Occurrences", &p.Occurrences},       {"Duration", &p.Duration}};
        struct D {
            const char* n;
            double* f;
        } dates[] = {{"PatternStartDate", &p.PatternStartDate},
                     {"PatternEndDate", &p.PatternEndDate},
                     {"StartTime", &p.StartTime},
                     {"EndTime", &p.EndTime}};
        bool put = kind == AutomationCall::PropertyPut;
        if (put && args.size() != 1)
            return Fail(error, "a property takes one value");
        for (auto& e : longs)
            if (Is(name, e.n)) {
                if (!put) {
                    result = AutomationValue::MakeLong(*e.f);
                    return 0;
                }
                int32_t v = 0;
                if (!ToLong(args[0], v))
                    return Fail(error, std::string("the value is not a number: ") + e.n);
                *e.f = v;
                // The day and month fields belong to a particular type, so a new type clears them.
                // A client must therefore set RecurrenceType first and those fields afterwards;
                // the other order loses them.
                if (e.f == &p.RecurrenceType) {
                    p.DayOfWeekMask = 0;
                    p.DayOfMonth = 0;
                    p.Instance = 0;
                    p.MonthOfYear = 0;
                }
                // A series ends by count or by date, not both, and the last one written wins:
                // Occurrences = 10 drops an end date set before, and an end date set later puts
                // Occurrences back to 0.
                if (e.f == &p.Occurrences) {
                    p.NoEndDate = false;
                    p.PatternEndDate = NoDate;
                }
                return 0;
            }
        for (auto& e : dates)
            if (Is(name, e.n)) {
                if (!put) {
                    result = AutomationValue::MakeDate(*e.f);
                    return 0;
                }
                double v = 0;
                if (!ToDate(args[0], v))
                    return Fail(error, std::string("the value is not a date: ") + e.n);
                *e.f = v;
                if (e.f == &p.PatternEndDate) {
                    // NoDate or a later value stands for "no end", so writing it turns the flag on
                    // instead of setting a real end date.
                    p.NoEndDate = v >= NoDate;
                    p.Occurrences = 0;
                }
                return 0;
            }
        if (Is(name, "NoEndDate")) {
            if (!put) {
                result = AutomationValue::MakeBool(p.NoEndDate);
                return 0;
            }
            int32_t v = 0;
            if (!ToLong(args[0], v))
                return Fail(error, "the value is not a number: NoEndDate");
            p.NoEndDate = v != 0;
            // Turning the flag on removes both kinds of end. Turning it off changes only the flag;
            // the end itself comes from a later write of Occurrences or PatternEndDate.
            if (p.NoEndDate) {
                p.PatternEndDate = NoDate;
                p.Occurrences = 0;
            }
            return 0;
        }
        return Fail(error, "the recurrence pattern has no member " + name);
    }

private:
    State m_s;
};

// Refers to a user property by name and looks it up on each call. A pointer into the list would
// dangle once Add makes the vector grow or Remove shifts its elements.
class UserPropertyObject : public Counted {
public:
    UserPropertyObject(State s, std::string name) : m_s(std::move(s)), m_name(std::move(name)) {}

protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        UserProperty* u = nullptr;
        for (auto& p : m_s->UserProperties)
            if (SameText(p.Name, m_name))
                u = &p;
        // Reached after Remove while the client still holds the object. If a property of the same
        // name is added again, the object works once more.
        if (!u)
            return Fail(error, "the user property was removed");
        if (Is(name, "Name") && IsGet(kind)) {
            result = AutomationValue::MakeText(u->Name);
            return 0;
        }
        if (Is(name, "Type") && IsGet(kind)) {
            result = AutomationValue::MakeLong(u->Type);
            return 0;
        }
        // The value is kept as text whatever Type says: writing the number 5 stores "5", and
        // reading it back gives the text.
        if (Is(name, "Value")) {
            if (IsGet(kind)) {
                result = AutomationValue::MakeText(u->Value);
                return 0;
            }
            if (args.size() != 1 || !ToText(args[0], u->Value))
                return Fail(error, "the value is not a text");
            return 0;
        }
        return Fail(error, "the user property has no member " + name);
    }

private:
    State m_s;
    std::string m_name;
};

// The collection of user properties, with positions counted from 1 as usual in automation.
class UserPropertiesObject : public Counted {
public:
    explicit UserPropertiesObject(State s) : m_s(std::move(s)) {}

protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        auto& list = m_s->UserProperties;
        if (Is(name, "Count") && IsGet(kind)) {
            result = AutomationValue::MakeLong(static_cast<int32_t>(list.size()));
            return 0;
        }
        if (Is(name, "Item") && IsGet(kind) && args.size() == 1) {
            int32_t index = 0;
            // A text argument is a name, a number is a position. A property added under the number
            // 5 is named "5", so Item("5") finds it while Item(5) asks for the fifth entry.
            if (args[0].kind == AutomationValue::Text) {
                for (auto& p : list)
                    if (SameText(p.Name, args[0].text)) {
                        result = AutomationValue::MakeObject(std::make_shared<UserPropertyObject>(m_s, p.Name));
                        return 0;
                    }
                return Fail(error, "the user property was not found");
            }
            if (!ToLong(args[0], index) || index < 1 || static_cast<size_t>(index) > list.size())
                return Fail(error, "the index is out of range (0x80020011)");
            result = AutomationValue::MakeObject(std::make_shared<UserPropertyObject>(m_s, list[index - 1].Name));
            return 0;
        }
        // Up to four arguments are accepted, but only the name and the type have an effect.
        if (Is(name, "Add") && kind == AutomationCall::Method && !args.empty() && args.size() <= 4) {
            std::string pname;
            int32_t type = 1;
            if (!ToText(args[0], pname) || pname.empty() || pname.size() > 255)
                return Fail(error, "a user property needs a name");
            if (args.size() >= 2 && !ToLong(args[1], type))
                return Fail(error, "the type is not a number");
            // Names must be unique regardless of case, since the property objects find their entry
            // by name alone.
            for (auto& p : list)
                if (SameText(p.Name, pname))
                    return Fail(error, "a user property of that name exists");
            if (list.size() >= 1000)
                return Fail(error, "too many user properties");
            list.push_back(UserProperty{pname, type, ""});
            result = AutomationValue::MakeObject(std::make_shared<UserPropertyObject>(m_s, pname));
            return 0;
        }
        if (Is(name, "Remove") && kind == AutomationCall::Method && args.size() == 1) {
            int32_t index = 0;
            if (!ToLong(args[0], index) || index < 1 || static_cast<size_t>(index) > list.size())
                return Fail(error, "the index is out of range (0x80020011)");
            // Later entries move down by one: after Remove(1), the former second entry is number
            // 1. A client that removes several in a loop should go from Count down to 1.
            list.erase(list.begin() + (index - 1));
            return 0;
        }
        return Fail(error, "the user properties have no member " + name);
    }

private:
    State m_s;
};

class FolderObject;
// Declared ahead because the classes form a circle: an item returns its parent folder, a folder
// its items, and these again item objects.
std::shared_ptr<AutomationObject> MakeFolder(int32_t folder);

// One item as a client sees it. Its Item is a working copy: property writes and pattern changes
// stay there until Save passes it to the store.
class ItemObject : public Counted {
public:
    explicit ItemObject(State s) : m_s(std::move(s)) {}

protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        Item& item = *m_s;
        bool appt = item.Kind == ItemKind::Appointment;
        if (IsGet(kind)) {
            // The members up to ClearRecurrencePattern are matched before the argument check, so
            // arguments passed to them are ignored.
            if (Is(name, "Save")) {
                if (OutlookStore::Instance().Save(item, error) != 0)
                    return 1;
                return 0;
            }
            if (Is(name, "Delete"))
                return OutlookStore::Instance().Delete(item, error);
            if (Is(name, "GetRecurrencePattern")) {
                // Asking for the pattern of a single item turns it into a recurring one, with
                // defaults taken from its own times. Clients that only want to look must test
                // IsRecurring first.
                if (!item.IsRecurring) {
                    double start = appt ? item.Props["Start"].d : item.Props["StartDate"].d;
                    double end = appt ? item.Props["End"].d : start;
                    RecurrencePattern p;
                    p.RecurrenceType = 1;
                    p.Interval = 1;
                    int64_t day = static_cast<int64_t>(std::floor(start));
                    // Bit 0 is Sunday and bit 6 Saturday. OLE day 0 was a Saturday: (0 + 7 + 6) %
                    // 7 = 6 gives 64. Day 45292, 1 January 2024, leaves 2, and (2 + 13) % 7 = 1
                    // gives 2, Monday. The added 7 and 6 keep the sum positive for days before
                    // 1899-12-30, whose remainder is negative.
                    p.DayOfWeekMask = 1 << static_cast<int>(((day % 7) + 7 + 6) % 7);
                    p.PatternStartDate = static_cast<double>(day);
                    p.StartTime = start - std::floor(start);
                    p.EndTime = end - std::floor(end);
                    // 1440 minutes make a day. Rounding is needed because half an hour, 1/48 day,
                    // is not exact in a double and could be cut to 29. A task has end equal to
                    // start here, hence 0.
                    p.Duration = static_cast<int32_t>(std::lround((end - start) * 1440));
                    item.Pattern = p;
                    item.IsRecurring = true;
                }
                result = AutomationValue::MakeObject(std::make_shared<PatternObject>(m_s));
                return 0;
            }
            if (Is(name, "ClearRecurrencePattern")) {
                item.IsRecurring = false;
                // Pattern objects handed out earlier remain usable, but now show this reset
                // pattern.
                item.Pattern = RecurrencePattern();
                return 0;
            }
            if (!args.empty())
                return Fail(error, "the item has no method " + name);
            if (Is(name, "EntryID")) {
                // The id is empty until the item has been saved, so a client must save before it
                // can keep a reference for GetItemFromId.
                if (item.EntryID.empty())
                    return Fail(error, "the item has no EntryID before its first Save (0x8004010F)");
                result = AutomationValue::MakeText(item.EntryID);
                return 0;
            }
            if (Is(name, "LastModificationTime")) {
                result = AutomationValue::MakeDate(item.EntryID.empty() ? NoDate : item.LastModificationTime);
                return 0;
            }
            if (Is(name, "Parent")) {
                result = AutomationValue::MakeObject(MakeFolder(item.FolderId));
                return 0;
            }
            if (Is(name, "IsRecurring")) {
                result = AutomationValue::MakeBool(item.IsRecurring);
                return 0;
            }
            if (Is(name, "RecurrenceState")) {
                // A recurring item reports at least 1, so an item whose stored state is 0 reads as
                // 1 as soon as it has a pattern.
                result = AutomationValue::MakeLong(item.IsRecurring ? std::max(1, item.RecurrenceState)
                                                                    : item.RecurrenceState);
                return 0;
            }
            if (Is(name, "UserProperties")) {
                result = AutomationValue::MakeObject(std::make_shared<UserPropertiesObject>(m_s));
                return 0;
            }
            // Duration is not stored but derived from Start and End, so it can't disagree with
            // them.
            if (Is(name, "Duration") && appt) {
                result = AutomationValue::MakeLong(
                    static_cast<int32_t>(std::lround((item.Props["End"].d - item.Props["Start"].d) * 1440)));
                return 0;
            }
            std::string canonical;
            PropValue::Type type;
            // Props is keyed by the canonical spelling, so the client's spelling of the name must
            // be translated before the lookup.
            if (FindProperty(item.Kind, name, canonical, type)) {
                result = FromProp(item.Props[canonical]);
                return 0;
            }
            return Fail(error, "the item has no member " + name);
        }
        if (args.size() != 1)
            return Fail(error, "a property takes one value");
        if (Is(name, "Duration") && appt) {
            int32_t minutes = 0;
            if (!ToLong(args[0], minutes))
                return Fail(error, "the value is not a number: Duration");
            // Keeps Start and moves End: with Start at 10:00, 90 minutes add 90 / 1440 = 0.0625
            // day and End becomes 11:30.
            item.Props["End"].d = item.Props["Start"].d + minutes / 1440.0;
            return 0;
        }
        std::string canonical;
        PropValue::Type type;
        if (!FindProperty(item.Kind, name, canonical, type))
            return Fail(error, "the item has no settable property " + name);
        // Converts into a copy, which brings along the property's type and leaves the item
        // unchanged if the value does not fit.
        PropValue v = item.Props[canonical];
        if (!ToProp(args[0], v))
            return Fail(error, "the value does not fit the property " + canonical);
        // Moving Start keeps the length: an item from 10:00 to 10:30 with Start set to 14:00 ends
        // at 14:30. This must run before the new Start is stored, as it needs the old one. Clients
        // should set Start before End, because a later Start shifts an End already set.
        if (appt && canonical == "Start")
            item.Props["End"].d += v.d - item.Props["Start"].d;
        item.Props[canonical] = v;
        return 0;
    }

private:
    State m_s;
};

// The items of one folder. Only the folder number is kept, so Count and Item ask the store each
// time, and positions can change between two calls.
class ItemsObject : public Counted {
public:
    explicit ItemsObject(int32_t folder) : m_folder(folder) {}

protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        OutlookStore& store = OutlookStore::Instance();
        if (Is(name, "Count") && IsGet(kind)) {
            result = AutomationValue::MakeLong(static_cast<int32_t>(store.Count(m_folder)));
            return 0;
        }
        if (Is(name, "Item") && IsGet(kind) && args.size() == 1) {
            int32_t index = 0;
            if (!ToLong(args[0], index))
                return Fail(error, "the index is not a number");
            // Each call fills a new Item. A client must keep the returned object while editing:
            // changing Item(1) and then calling Save on a second Item(1) saves an object without
            // the changes.
            auto item = std::make_shared<Item>();
            // Clients count from 1, the store from 0; testing index < 1 first keeps the
            // subtraction from wrapping round in size_t.
            if (index < 1 || !store.ItemAt(m_folder, static_cast<size_t>(index - 1), *item))
                return Fail(error, "the index is out of range (0x80020011)");
            result = AutomationValue::MakeObject(std::make_shared<ItemObject>(item));
            return 0;
        }
        // One argument is tolerated but has no effect: the folder alone decides the kind of item.
        if (Is(name, "Add") && kind == AutomationCall::Method && args.size() <= 1) {
            if (m_folder == DeletedItems)
                return Fail(error, "items are not added to Deleted Items");
            auto item =
                std::make_shared<Item>(NewItem(m_folder == TasksFolder ? ItemKind::Task : ItemKind::Appointment));
            // Set here so that Parent works, and the item knows its folder, before the first Save.
            item->FolderId = m_folder;
            if (item->Kind == ItemKind::Appointment) {
                // A day has 48 half hours. At 10:10 the time is 20.33 half hours; adding 1 and
                // cutting gives 21, which is 10:30.
                double now = std::floor(store.Now() * 48 + 1) / 48;   // the next half hour, as Outlook proposes
                item->Props["Start"].d = now;
                item->Props["End"].d = now + 30 / 1440.0;
            }
            result = AutomationValue::MakeObject(std::make_shared<ItemObject>(item));
            return 0;
        }
        return Fail(error, "the items have no member " + name);
    }

private:
    int32_t m_folder;
};

class FolderObject : public Counted {
public:
    explicit FolderObject(int32_t folder) : m_folder(folder) {}

protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        // Folder members are read-only and take no arguments, so this one test covers the whole
        // chain below.
        if (!IsGet(kind) || !args.empty())
            return Fail(error, "the folder has no such member " + name);
        if (Is(name, "EntryID"))
            result = AutomationValue::MakeText(FolderEntryID(m_folder));
        else if (Is(name, "StoreID"))
            result = AutomationValue::MakeText(StoreID());
        else if (Is(name, "Name"))
            result = AutomationValue::MakeText(m_folder == CalendarFolder ? "Calendar"
                                               : m_folder == TasksFolder  ? "Tasks"
                                                                          : "Deleted Items");
        else if (Is(name, "Items"))
            result = AutomationValue::MakeObject(std::make_shared<ItemsObject>(m_folder));
        else
            return Fail(error, "the folder has no member " + name);
        return 0;
    }

private:
    int32_t m_folder;
};

std::shared_ptr<AutomationObject> MakeFolder(int32_t folder)
{
    return std::make_shared<FolderObject>(folder);
}

// Finds folders by number and saved items by id; it keeps no state of its own.
class NameSpaceObject : public Counted {
protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        if (!IsGet(kind))
            return Fail(error, "the name space has no settable property " + name);
        if (Is(name, "GetDefaultFolder") && args.size() == 1) {
            int32_t folder = 0;
            // Deleted Items can't be opened this way; its folder object is reached through the
            // Parent of an item that lies there.
            if (!ToLong(args[0], folder) || (folder != CalendarFolder && folder != TasksFolder))
                return Fail(error, "there is no such default folder (0x80070057)");
            result = AutomationValue::MakeObject(MakeFolder(folder));
            return 0;
        }
        if (Is(name, "GetItemFromId") && (args.size() == 1 || args.size() == 2)) {
            std::string id, storeId;
            if (!ToText(args[0], id))
                return Fail(error, "the entry id is not a text (0x80070057)");
            // The store id may be left out, but if given it must match exactly, including case,
            // unlike the member names.
            if (args.size() == 2 && (!ToText(args[1], storeId) || storeId != StoreID()))
                return Fail(error, "the store id names no open store (0x80070057)");
            Item item;
            // An id reported as vanished gets the same answer as one the store does not know,
            // without the store being asked.
            if (OutlookFaults::Vanished(id) || !OutlookStore::Instance().Find(id, item))
                return Fail(error, "the item was not found (0x8004010F)");
            // The client gets an Item of its own, so two lookups of the same id give independent
            // objects that do not see each other's unsaved changes.
            result = AutomationValue::MakeObject(std::make_shared<ItemObject>(std::make_shared<Item>(item)));
            return 0;
        }
        return Fail(error, "the name space has no member " + name);
    }
};

// The root object, whose only member is GetNameSpace.
class ApplicationObject : public Counted {
protected:
    int Do(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
           AutomationValue& result, std::string& error) override
    {
        if (Is(name, "GetNameSpace") && IsGet(kind) && args.size() == 1) {
            if (args[0].kind != AutomationValue::Text || !Is(args[0].text, "MAPI"))
                return Fail(error, "the only name space is MAPI (0x80070057)");
            result = AutomationValue::MakeObject(std::make_shared<NameSpaceObject>());
            return 0;
        }
        return Fail(error, "the application has no member " + name);
    }
};

// Creates the root object from its class name. It is not a Counted object, so CreateInstance
// repeats the two checks of Counted::Call itself.
class Provider : public AutomationProvider {
public:
    int CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                       std::string& error) override
    {
        // An unknown class is refused before CheckCall, which therefore sees only creations of
        // Outlook.Application. On each failure, object is left as it was.
        if (!Is(progId, "Outlook.Application"))
            return Fail(error, "unknown class " + progId);
        if (OutlookFaults::CheckCall("CreateInstance", error) != 0)
            return 1;
        const std::string& storeError = OutlookStore::Instance().LastError();
        if (!storeError.empty())
            return Fail(error, storeError);
        object = CreateApplicationObject();
        return 0;
    }
};

}   // namespace

// Makes a root object without the checks of CreateInstance; they apply from its first member call
// on. Separate root objects still work on the same store, since it is a singleton.
std::shared_ptr<AutomationObject> CreateApplicationObject()
{
    return std::make_shared<ApplicationObject>();
}

std::shared_ptr<AutomationProvider> CreateOutlookAutomationProvider()
{
    return std::make_shared<Provider>();
}

}   // namespace outlook
