/*
 * Plays an Outlook automation server in memory, so that code driving one can be tested without it.
 * Each call on a FakeObject is logged in the model, then offered to the object's handler, and
 * falls back to its stored properties when the handler declines with 1. CreateInstance hands out
 * the application, which leads to the namespace, the two folders, their item lists and the items.
 * Handlers capture the model by address and read its maps at the time of the call, so changes a
 * test makes directly are seen at once, and the model must outlive any use of its objects.
 */
#include "FakeOutlook.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

// Orders texts by their lower-case bytes, a prefix before the longer text: "Item" comes before
// "items", while "Count" and "COUNT" are equal.
bool CaseLess::operator()(const std::string& a, const std::string& b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The casts matter for bytes above 127: a negative char is not a valid argument for
        // tolower.
        int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

namespace {

// Two names are equal when neither sorts before the other, so this agrees with CaseLess by
// construction.
bool Same(const std::string& a, const std::string& b)
{
    return !CaseLess()(a, b) && !CaseLess()(b, a);
}

// Text for the call log. The kind stays visible: the number 5 is written 5, the text is written
// "5", and an object appears as its class name in angle brackets.
std::string ValueText(const AutomationValue& v)
{
    switch (v.kind) {
    case AutomationValue::Empty: return "empty";
    case AutomationValue::Long: return std::to_string(v.l);
    case AutomationValue::Bool: return v.l ? "true" : "false";
    case AutomationValue::Double: {
        char b[40];
        std::snprintf(b, sizeof b, "%g", v.d);
        return b;
    }
    case AutomationValue::Text: return "\"" + v.text + "\"";
    case AutomationValue::Date: return "date:" + OleDateToText(v.d);
    case AutomationValue::Object: {
        // The cast also gives null for an empty pointer, so a missing object and a foreign one
        // both read <null>.
        auto* f = dynamic_cast<FakeObject*>(v.object.get());
        return f ? "<" + f->ClassName() + ">" : "<null>";
    }
    }
    return "?";
}

// Lets a handler set the reason and return in one statement. The handlers' answers are 0 for done,
// -1 for failed and 1 for not handled here.
int Fail(std::string& error, const std::string& text)
{
    error = text;
    return -1;
}

// Lenient conversion for indexes and ids: 2.9 becomes 2, "13" becomes 13, and text without a
// leading number or any other kind gives 0, which the 1-based lists refuse.
int32_t IntOf(const AutomationValue& v)
{
    if (v.kind == AutomationValue::Long || v.kind == AutomationValue::Bool)
        return v.l;
    if (v.kind == AutomationValue::Double)
        return static_cast<int32_t>(v.d);
    if (v.kind == AutomationValue::Text)
        return std::atoi(v.text.c_str());
    return 0;
}

}   // namespace

// Only puts and gets carry a verb. Setting a subject reads TaskItem.put Subject("x"), and a method
// call reads Items.Add().
std::string FakeOutlook::Describe(const std::string& cls, AutomationCall kind, const std::string& name,
                                  const std::vector<AutomationValue>& args)
{
    std::string out = cls + ".";
    if (kind == AutomationCall::PropertyPut)
        out += "put ";
    else if (kind == AutomationCall::PropertyGet)
        out += "get ";
    out += name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            out += ",";
        out += ValueText(args[i]);
    }
    return out + ")";
}

int FakeObject::Call(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
                     AutomationValue& result, std::string& error)
{
    // Logged before anything is decided, so calls that fail also appear in the log.
    m_model->calls.push_back(FakeOutlook::Describe(m_class, kind, name, args));
    if (handler) {
        int r = handler(kind, name, args, result, error);
        // 1 is the handler's way to decline; 0 and -1 are final and go straight to the caller.
        if (r != 1)
            return r;
    }
    if (kind == AutomationCall::PropertyPut) {
        if (args.empty())
            return Fail(error, "no value");
        // A put creates a property that did not exist, so a misspelt name shows in the log or in
        // props but not as an error.
        props[name] = args.back();
        return 0;
    }
    auto found = props.find(name);
    // Stored properties take no arguments, and a method call without arguments reads them just as
    // a get does.
    if (found == props.end() || !args.empty())
        return Fail(error, m_class + " has no member " + name);
    result = found->second;
    return 0;
}

// Builds the fixed part of the object tree: the application, the namespace and folders 9 and 13,
// each with its list object.
FakeOutlook::FakeOutlook()
{
    m_application = Make("Application");
    m_namespace = Make("NameSpace");
    m_application->handler = [this](AutomationCall, const std::string& name, const std::vector<AutomationValue>& args,
                                    AutomationValue& result, std::string& error) {
        if (!Same(name, "GetNameSpace"))
            return 1;
        // Only the text is compared, and exactly, unlike the member names.
        if (args.size() != 1 || args[0].text != "MAPI")
            return Fail(error, "only MAPI");
        result = AutomationValue::MakeObject(m_namespace);
        return 0;
    };
    for (int id : {9, 13}) {
        auto folder = Make("MAPIFolder");
        folder->props["EntryId"] = AutomationValue::MakeText("FOLDER" + std::to_string(id));
        folder->props["StoreID"] = AutomationValue::MakeText("STORE1");
        auto list = Make("Items");
        m_folders[id] = folder;
        m_itemLists[id] = list;
        // Indexing creates the empty list, so the folder is present in m_items before its first
        // item.
        m_items[id];
        folder->handler = [this, id](AutomationCall, const std::string& name, const std::vector<AutomationValue>& args,
                                     AutomationValue& result, std::string&) {
            if (!Same(name, "Items"))
                return 1;
            result = AutomationValue::MakeObject(m_itemLists[id]);
            return 0;
        };
        // Answers for the folder's item list. The list is looked up on each call, so Count and
        // Item follow additions and deletions.
        list->handler = [this, id](AutomationCall, const std::string& name, const std::vector<AutomationValue>& args,
                                   AutomationValue& result, std::string& error) {
            auto& items = m_items[id];
            if (Same(name, "Count")) {
                result = AutomationValue::MakeLong(static_cast<int32_t>(items.size()));
                return 0;
            }
            if (Same(name, "Item")) {
                int32_t i = args.empty() ? 0 : IntOf(args[0]);
                // Positions start at 1: with two items, 1 and 2 are valid, while 0, 3 and a
                // missing argument are refused.
                if (i < 1 || static_cast<size_t>(i) > items.size())
                    return Fail(error, "Array index out of bounds.");
                result = AutomationValue::MakeObject(items[static_cast<size_t>(i) - 1]);
                return 0;
            }
            if (Same(name, "Add")) {
                result = AutomationValue::MakeObject(AddItem(id, ""));
                return 0;
            }
            return 1;
        };
    }
    m_namespace->handler = [this](AutomationCall, const std::string& name, const std::vector<AutomationValue>& args,
                                  AutomationValue& result, std::string& error) {
        if (Same(name, "GetDefaultFolder")) {
            int32_t id = args.empty() ? 0 : IntOf(args[0]);
            // failCalendarFolder makes just folder 9 unavailable, so a test can let the calendar
            // fail while the tasks still work.
            if ((id == 9 && failCalendarFolder) || !m_folders.count(id))
                return Fail(error, "no such folder");
            result = AutomationValue::MakeObject(m_folders[id]);
            return 0;
        }
        if (Same(name, "GetItemFromId")) {
            std::string entry = args.empty() ? "" : args[0].text;
            // Searches both folders, so no folder has to be named. A deleted item has left its
            // list and is no longer found.
            for (auto& [id, items] : m_items)
                for (auto& item : items)
                    if (item->props["EntryId"].text == entry) {
                        result = AutomationValue::MakeObject(item);
                        return 0;
                    }
            return Fail(error, "The operation failed. An object could not be found.");
        }
        return 1;
    };
}

FakeOutlook::~FakeOutlook()
{
    // Break the handlers' captures before the objects go.
    m_application->handler = nullptr;
    m_namespace->handler = nullptr;
}

int FakeOutlook::Initialize(std::string&)
{
    ++initCount;
    // The peak is kept apart because Uninitialize lowers initCount again; a test can still see
    // afterwards how deep the calls were nested.
    if (initCount > maxInitCount)
        maxInitCount = initCount;
    return 0;
}

// Stops at zero, so surplus calls do not have to be made up for by later Initialize calls.
void FakeOutlook::Uninitialize()
{
    if (initCount > 0)
        --initCount;
}

// Every successful call returns the same application object. The class is checked first, so an
// unknown program id reports "Class not registered" even before Initialize.
int FakeOutlook::CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                                std::string& error)
{
    calls.push_back("createinstance(" + progId + ")");
    if (failCreate || !Same(progId, "Outlook.Application"))
        return Fail(error, "Class not registered");
    if (initCount == 0)
        return Fail(error, "CoInitialize has not been called.");
    object = m_application;
    return 0;
}

// Passing this model along is what brings the calls of every object into one log.
std::shared_ptr<FakeObject> FakeOutlook::Make(const std::string& cls)
{
    return std::make_shared<FakeObject>(this, cls);
}

// Compares addresses, not ids. An item that has been deleted is in no list and gives 0.
int FakeOutlook::folderOf(const FakeObject* item) const
{
    for (const auto& [id, items] : m_items)
        for (const auto& i : items)
            if (i.get() == item)
                return id;
    return 0;
}

std::shared_ptr<FakeObject> FakeOutlook::FolderObject(int folderId)
{
    return m_folders[folderId];
}

// Returns the live list: what a test adds or removes here is what the handlers see next.
std::vector<std::shared_ptr<FakeObject>>& FakeOutlook::Items(int folderId)
{
    return m_items[folderId];
}

std::vector<std::shared_ptr<FakeObject>>& FakeOutlook::UserProperties(const std::shared_ptr<FakeObject>& item)
{
    return m_userProperties[item.get()];
}

// Makes the pattern with default values on the first request and returns the same object
// afterwards, so changes to it last until ClearRecurrencePattern drops it.
std::shared_ptr<FakeObject> FakeOutlook::Pattern(const std::shared_ptr<FakeObject>& item)
{
    // A reference into the map, so the assignment below also stores the new pattern.
    auto& p = m_patterns[item.get()];
    if (!p) {
        p = Make("RecurrencePattern");
        p->props["RecurrenceType"] = AutomationValue::MakeLong(0);
        p->props["Interval"] = AutomationValue::MakeLong(1);
        p->props["DayOfWeekMask"] = AutomationValue::MakeLong(0);
        p->props["DayOfMonth"] = AutomationValue::MakeLong(0);
        p->props["Instance"] = AutomationValue::MakeLong(0);
        p->props["MonthOfYear"] = AutomationValue::MakeLong(0);
        p->props["NoEndDate"] = AutomationValue::MakeBool(true);
        p->props["Occurrences"] = AutomationValue::MakeLong(0);
        p->props["PatternStartDate"] = AutomationValue::MakeDate(45000);
        p->props["PatternEndDate"] = AutomationValue::MakeDate(949998);   // 1 January 4501
    }
    return p;
}

// Makes an item with its default properties and two handlers, then appends it to the folder. The
// script-side Add of a list comes through here with an empty subject. Properties are plain stored
// values: putting Start, for example, recalculates nothing else.
std::shared_ptr<FakeObject> FakeOutlook::AddItem(int folderId, const std::string& subject)
{
    auto item = Make(folderId == 13 ? "TaskItem" : "AppointmentItem");
    item->props["Subject"] = AutomationValue::MakeText(subject);
    item->props["Body"] = AutomationValue::MakeText("");
    // The counter only goes up, so the id of a deleted item is not given out again by this model.
    item->props["EntryId"] = AutomationValue::MakeText("ENTRY" + std::to_string(m_nextEntry++));
    item->props["LastModificationTime"] = AutomationValue::MakeDate(m_clock);
    item->props["IsRecurring"] = AutomationValue::MakeBool(false);
    item->props["RecurrenceState"] = AutomationValue::MakeLong(0);
    item->props["AllDayEvent"] = AutomationValue::MakeBool(false);
    item->props["Duration"] = AutomationValue::MakeLong(60);
    item->props["Start"] = AutomationValue::MakeDate(45415.375);
    item->props["End"] = AutomationValue::MakeDate(45415.4375);
    // Outlook uses 1 January 4501 for a date that is not set.
    item->props["StartDate"] = AutomationValue::MakeDate(949998);
    item->props["DueDate"] = AutomationValue::MakeDate(949998);
    item->props["Location"] = AutomationValue::MakeText("");
    item->props["Organizer"] = AutomationValue::MakeText("");
    item->props["Resources"] = AutomationValue::MakeText("");
    item->props["ReminderSet"] = AutomationValue::MakeBool(false);
    item->props["ReminderMinutesBeforeStart"] = AutomationValue::MakeLong(15);
    item->props["ReminderTime"] = AutomationValue::MakeDate(949998);
    item->props["ResponseRequested"] = AutomationValue::MakeBool(false);
    item->props["ResponseStatus"] = AutomationValue::MakeLong(0);
    item->props["ResponseState"] = AutomationValue::MakeLong(0);
    item->props["Complete"] = AutomationValue::MakeBool(false);
    item->props["Importance"] = AutomationValue::MakeLong(1);
    auto upList = Make("UserProperties");
    m_userPropertyLists[item.get()] = upList;
    m_userProperties[item.get()];
    // The handlers capture the plain address. A shared pointer held by the item's own handler
    // would keep the item alive forever.
    FakeObject* raw = item.get();
    upList->handler = [this, raw](AutomationCall, const std::string& name, const std::vector<AutomationValue>& args,
                                  AutomationValue& result, std::string& error) {
        auto& list = m_userProperties[raw];
        if (Same(name, "Count")) {
            result = AutomationValue::MakeLong(static_cast<int32_t>(list.size()));
            return 0;
        }
        if (Same(name, "Item")) {
            int32_t i = args.empty() ? 0 : IntOf(args[0]);
            if (i < 1 || static_cast<size_t>(i) > list.size())
                return Fail(error, "Array index out of bounds.");
            result = AutomationValue::MakeObject(list[static_cast<size_t>(i) - 1]);
            return 0;
        }
        if (Same(name, "Add")) {
            // The type may come as any kind IntOf can read, but it must come to 1; further
            // arguments are ignored.
            if (args.size() < 2 || IntOf(args[1]) != 1)
                return Fail(error, "Add wants a name and the text type 1");
            auto p = Make("UserProperty");
            p->props["Name"] = AutomationValue::MakeText(args[0].text);
            p->props["Value"] = AutomationValue::MakeText("");
            // Names are not compared, so adding the same name twice gives two entries.
            list.push_back(p);
            result = AutomationValue::MakeObject(p);
            return 0;
        }
        if (Same(name, "Remove")) {
            int32_t i = args.empty() ? 0 : IntOf(args[0]);
            if (i < 1 || static_cast<size_t>(i) > list.size())
                return Fail(error, "Array index out of bounds.");
            // Later entries move down: after Remove(1) the former second entry is number 1, so a
            // caller removing several has to go from the end.
            list.erase(list.begin() + (i - 1));
            return 0;
        }
        return 1;
    };
    item->handler = [this, raw](AutomationCall kind, const std::string& name, const std::vector<AutomationValue>&,
                                AutomationValue& result, std::string&) {
        // A put is let through to the stored properties, since only reading yields the list
        // object.
        if (Same(name, "UserProperties") && kind != AutomationCall::PropertyPut) {
            result = AutomationValue::MakeObject(m_userPropertyLists[raw]);
            return 0;
        }
        if (Same(name, "Parent")) {
            result = AutomationValue::MakeObject(m_folders[folderOf(raw)]);
            return 0;
        }
        if (Same(name, "GetRecurrencePattern")) {
            // Pattern needs the shared pointer, and the handler has only the address, so the
            // owning entry is looked up.
            for (auto& [id, items] : m_items)
                for (auto& i : items)
                    if (i.get() == raw) {
                        // Asking for the pattern is enough to mark the item as recurring, even if
                        // nothing in it is changed. Callers that only want to look must check
                        // IsRecurring first.
                        i->props["IsRecurring"] = AutomationValue::MakeBool(true);
                        result = AutomationValue::MakeObject(Pattern(i));
                        return 0;
                    }
            return 1;
        }
        if (Same(name, "ClearRecurrencePattern")) {
            m_patterns.erase(raw);
            raw->props["IsRecurring"] = AutomationValue::MakeBool(false);
            return 0;
        }
        if (Same(name, "Save")) {
            ++saves;
            // One minute as a fraction of a day. The clock belongs to the model, so each Save, of
            // whichever item, gets a later time than the one before, while a put alone leaves the
            // time unchanged.
            m_clock += 1.0 / 1440;
            raw->props["LastModificationTime"] = AutomationValue::MakeDate(m_clock);
            return 0;
        }
        if (Same(name, "Delete")) {
            for (auto& [id, items] : m_items)
                for (size_t k = 0; k < items.size(); ++k)
                    if (items[k].get() == raw) {
                        // Erasing shifts the list being walked, so the handler returns at once.
                        items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
                        return 0;
                    }
            // Deleting an item that is already gone counts as success.
            return 0;
        }
        return 1;
    };
    m_items[folderId].push_back(item);
    return item;
}

// Prepares a property directly, without an entry in the call log and without the checks of Add.
// The item's UserProperties list shows it at once because both use the same vector.
std::shared_ptr<FakeObject> FakeOutlook::AddUserProperty(const std::shared_ptr<FakeObject>& item,
                                                         const std::string& name, const std::string& value)
{
    auto p = Make("UserProperty");
    p->props["Name"] = AutomationValue::MakeText(name);
    p->props["Value"] = AutomationValue::MakeText(value);
    m_userProperties[item.get()].push_back(p);
    return p;
}

// Replaces each %d and %s, in order, by the next text: "a=%d;b=%s" with 1 and x gives "a=1;b=x".
// Inserted values are not searched for placeholders again, and a % before any other character or
// at the end is copied.
std::string FillTemplate(const std::string& text, const std::vector<std::string>& values)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
            out += next < values.size() ? values[next] : std::string();
            // Counts on past the last value, so the check at the end reports too few values as
            // well as too many.
            ++next;
            ++i;
        } else {
            out += text[i];
        }
    }
    EXPECT_EQ(next, values.size()) << "placeholders in " << text;
    return out;
}

std::string ReadTestData(const std::string& relativePath)
{
    std::string path = TIDORA_TESTDATA;
    path += '/';
    path += relativePath;
    // Binary mode keeps the line ends of the file as they are on Windows.
    std::ifstream in(path, std::ios::binary);
    // A missing file marks the test as failed, but the function goes on and returns an empty text;
    // the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(in.good()) << "missing test data " << path;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
