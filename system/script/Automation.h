#pragma once
// Automation: how scripts reach automation objects (createinstance, invoke, propget,
// propset, initcom, closecom).
//
// The engine talks only to these two interfaces. In the Windows build the default provider
// is the COM one (ComAutomation.h: IDispatch through CoCreateInstance); natively there is no
// default, and a caller (a test, a stand-in) hands its own provider to the context with
// EvalContext::SetAutomation.
//
// Values cross the boundary as AutomationValue. Conversions into script values, done by
// the engine:
//   Empty            -> no value (the variable assigned from it counts as missing)
//   Long, Bool       -> number (true is 1, false 0)
//   Double           -> number with a fraction
//   Text             -> text (8-bit)
//   Date             -> text of 19 characters "dd.mm.yyyy hh:mm:ss" (seconds rounded)
//   Object           -> object; an Object without an object (a null pointer) -> number 0
// and out of script values: number -> Long (or Double), text -> Text, date -> Date,
// object -> Object, no value -> Empty.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AutomationObject;

struct AutomationValue {
    enum Kind { Empty, Long, Double, Bool, Text, Date, Object };

    Kind kind = Empty;
    int32_t l = 0;                              // Long, Bool (0 or 1)
    double d = 0;                               // Double; Date as an OLE date (days since 30 December 1899)
    std::string text;                           // Text, 8-bit
    std::shared_ptr<AutomationObject> object;   // Object

    static AutomationValue MakeLong(int32_t v)
    {
        AutomationValue a;
        a.kind = Long;
        a.l = v;
        return a;
    }
    static AutomationValue MakeBool(bool v)
    {
        AutomationValue a;
        a.kind = Bool;
        a.l = v ? 1 : 0;
        return a;
    }
    static AutomationValue MakeDouble(double v)
    {
        AutomationValue a;
        a.kind = Double;
        a.d = v;
        return a;
    }
    static AutomationValue MakeText(std::string v)
    {
        AutomationValue a;
        a.kind = Text;
        a.text = std::move(v);
        return a;
    }
    static AutomationValue MakeDate(double oleDate)
    {
        AutomationValue a;
        a.kind = Date;
        a.d = oleDate;
        return a;
    }
    static AutomationValue MakeObject(std::shared_ptr<AutomationObject> o)
    {
        AutomationValue a;
        a.kind = Object;
        a.object = std::move(o);
        return a;
    }
};

enum class AutomationCall {
    Method,        // invoke: a method (or, as script hosts do, a property read with arguments)
    PropertyGet,   // propget
    PropertyPut    // propset: the last argument is the new value
};

class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // Calls the member `name` (names are compared without regard to case). Returns 0 and
    // fills result, or returns nonzero with a one-line reason in error.
    virtual int Call(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
                     AutomationValue& result, std::string& error) = 0;
};

class AutomationProvider {
public:
    virtual ~AutomationProvider() = default;
    // initcom / closecom. Calls nest: each Initialize that succeeded is matched by one
    // Uninitialize. A provider that needs no set-up answers 0.
    virtual int Initialize(std::string& error) { return 0; }
    virtual void Uninitialize() {}
    // createinstance: a new object of the class named by its program id
    // ("Outlook.Application"). 0 and the object, or nonzero and a reason.
    virtual int CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                               std::string& error) = 0;
};

// The platform's default provider: COM on Windows, none elsewhere (null).
std::shared_ptr<AutomationProvider> CreateDefaultAutomationProvider();

// OLE dates (days since 30 December 1899, the fraction the time of day; before that day the
// integer part counts back and the fraction still runs forward) to and from the 19-character
// text "dd.mm.yyyy hh:mm:ss". The text is rounded to the second. FromText answers nonzero for
// a text that is not of that form or names an impossible date.
std::string OleDateToText(double oleDate);
int OleDateFromText(const std::string& text, double& oleDate);
