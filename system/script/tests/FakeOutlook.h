#pragma once
// An in-memory stand-in for Outlook's automation objects, for the script tests. It records
// every call as one line ("Items.Item(2)", "AppointmentItem.put Subject("x")") and models what
// the synchronisation scripts touch: application, namespace, the calendar (9) and task (13)
// folders with their items, item properties, user properties and the recurrence pattern.
//
// Objects are owned by the model; the values that scripts hold refer to them. Member names
// are matched without regard to case, as automation does.
#include "Automation.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class FakeOutlook;

class FakeObject : public AutomationObject, public std::enable_shared_from_this<FakeObject> {
public:
    using Handler = std::function<int(AutomationCall, const std::string&, const std::vector<AutomationValue>&,
                                      AutomationValue&, std::string&)>;
    FakeObject(FakeOutlook* model, std::string className) : m_model(model), m_class(std::move(className)) {}

    int Call(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
             AutomationValue& result, std::string& error) override;

    const std::string& ClassName() const { return m_class; }
    std::map<std::string, AutomationValue, CaseLess> props;
    // Answers 1 when it does not handle the member (the property table then does).
    Handler handler;

private:
    FakeOutlook* m_model;
    std::string m_class;
};

class FakeOutlook : public AutomationProvider {
public:
    FakeOutlook();
    ~FakeOutlook() override;

    int Initialize(std::string& error) override;
    void Uninitialize() override;
    int CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                       std::string& error) override;

    // The model.
    struct Folder;
    std::shared_ptr<FakeObject> AddItem(int folderId, const std::string& subject);
    std::shared_ptr<FakeObject> AddUserProperty(const std::shared_ptr<FakeObject>& item, const std::string& name,
                                                const std::string& value);
    std::vector<std::shared_ptr<FakeObject>>& Items(int folderId);
    std::vector<std::shared_ptr<FakeObject>>& UserProperties(const std::shared_ptr<FakeObject>& item);
    std::shared_ptr<FakeObject> Pattern(const std::shared_ptr<FakeObject>& item);
    std::shared_ptr<FakeObject> FolderObject(int folderId);

    std::vector<std::string> calls;
    int initCount = 0;
    int maxInitCount = 0;
    int saves = 0;
    bool failCreate = false;
    bool failCalendarFolder = false;

    static std::string Describe(const std::string& cls, AutomationCall kind, const std::string& name,
                                const std::vector<AutomationValue>& args);

private:
    std::shared_ptr<FakeObject> Make(const std::string& cls);
    int folderOf(const FakeObject* item) const;

    std::shared_ptr<FakeObject> m_application, m_namespace;
    std::map<int, std::shared_ptr<FakeObject>> m_folders, m_itemLists;
    std::map<int, std::vector<std::shared_ptr<FakeObject>>> m_items;
    std::map<const FakeObject*, std::shared_ptr<FakeObject>> m_userPropertyLists, m_patterns;
    std::map<const FakeObject*, std::vector<std::shared_ptr<FakeObject>>> m_userProperties;
    int m_nextEntry = 1;
    double m_clock = 45000.5;   // OLE date of the fake's "now"
};

// Fills %d and %s in a template in order, as the callers' sprintf would.
std::string FillTemplate(const std::string& text, const std::vector<std::string>& values);
// The test data file's contents; empty (and a failed test) when missing.
std::string ReadTestData(const std::string& relativePath);
