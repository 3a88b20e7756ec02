// RecordingReader and the description of an import (see RecordingReader.h).
#include "RecordingReader.h"

#include <cstdio>

#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

namespace {

// Keeps a text on one output line: a CR becomes the two characters \r and an LF becomes \n.
// Everything else, backslashes included, is copied as is. The loop runs to the terminating zero,
// so text must not be null.
std::string Escaped(const char* text)
{
    std::string s;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r')
            s += "\\r";
        else if (*p == '\n')
            s += "\\n";
        else
            s += *p;
    }
    return s;
}

// Renders a line without its property name: each parameter as ";name=value", then ":" and the
// value. With RELATED=END and the value -PT15M this gives ";RELATED=END:-PT15M". A null line gives
// "", while an existing line gives at least ":", and DescribeImport relies on that difference when
// it decides whether there is an alarm to show.
std::string LineText(const ContentLine* line)
{
    if (!line)
        return std::string();
    std::string s;
    for (int i = 0; i < line->GetParameterCount(); ++i) {
        s += ";";
        s += line->GetParameterAt(i).first.GetS();
        s += "=";
        s += line->GetParameterAt(i).second.GetS();
    }
    s += ":";
    s += line->GetValueText();
    return s;
}

// An invalid date becomes "-", so an unset field still shows up in the output. Valid dates are
// zero-padded, for example 2024-03-04.
std::string Date(const XDatum& d)
{
    if (!d.IsValid())
        return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return buffer;
}

std::string Time(const XTime& t)
{
    if (!t.IsValid())
        return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
    return buffer;
}

const char* KindName(KalObjectType kind)
{
    // There is no default case, so compilers that check enum switches can report an enumerator
    // missing here. A value outside the list falls through to "?".
    switch (kind) {
    case KalObjectTermin: return "appointment";
    case KalObjectTerminW: return "recurring appointment";
    case KalObjectAufgabe: return "task";
    case KalObjectAufgabeW: return "recurring task";
    case KalObjectEreignis: return "event";
    case KalObjectEreignisW: return "recurring event";
    }
    return "?";
}

}   // namespace

// Takes over one component: copies what the description needs, lets BuildObject create the object,
// and appends both to objects. An empty return value means success; DescribeImport prints it as
// "ok" when it is the result of the whole import.
String RecordingReader::ImportObject(ComponentProperties& p)
{
    Built built;
    // These values are copied before BuildObject receives p, so the record shows the properties as
    // they were handed in. A missing UID or ACTION line is a null pointer and is recorded as "".
    built.componentName = p.componentName.GetS();
    built.uid = p.uid ? p.uid->GetValueText() : "";
    built.action = p.action ? p.action->GetValueText() : "";
    built.trigger = LineText(p.trigger.get());
    built.sequence = p.sequence;
    built.askValue = p.askValue;
    built.statusCode = p.statusCode;
    String error;
    built.step = BuildObject(p, built.object, built.kind, error);
    // Only a failed step leaves objects untouched; the partly filled record and whatever object it
    // owns are destroyed on return. An ignored component is still recorded, and DescribeImport
    // marks it "(ignored)".
    if (built.step == KalStepFailed)
        return error;
    // Built owns its object through a unique_ptr and cannot be copied, so it has to be moved.
    objects.push_back(std::move(built));
    return String();
}

std::string DescribeImport(const RecordingReader& reader, const String& result)
{
    std::string s;
    s += "result: " + (result.Length() ? Escaped(result.GetS()) : std::string("ok")) + "\n";
    s += "version: " + std::to_string(reader.version) + "\n";
    for (const RecordingReader::Built& b : reader.objects) {
        // Dereferenced without a check: BuildObject must have set the object for each recorded
        // step, ignored ones included.
        const OmbraObject& o = *b.object;
        s += "object: " + b.componentName + " " + KindName(b.kind) + (b.step == KalStepIgnored ? " (ignored)" : "") +
             "\n";
        s += "  uid: " + b.uid + "\n";
        std::string text;
        std::string dates;
        std::string marks;
        char buffer[200];
        // The casts pick the class whose text, dates and marks are read. An object of none of the
        // three classes leaves these strings empty, but its lines are still printed.
        if (auto* t = dynamic_cast<const OmbraTermin*>(&o)) {
            text = t->GetText().GetS();
            // A recurring appointment has "-" in place of the date but keeps its times; its begin
            // date appears in the recurrence line below.
            dates = (o.IsWiederkehrend() ? std::string("-") : Date(t->GetDatum())) + " " + Time(t->GetVon()) + " to " +
                    Time(t->GetBis());
            // The strings returned by Date are temporaries that live until the end of the full
            // expression, so their c_str() pointers stay valid during the call. snprintf cuts off
            // at the buffer size rather than writing past it.
            std::snprintf(buffer, sizeof buffer, "done %d, done until %s, type %d", t->GetErledigt(),
                          Date(t->GetLastErledigtWied()).c_str(), int(t->GetTyp()));
            marks = buffer;
        } else if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o)) {
            text = a->GetText().GetS();
            // For a recurring task GetBis is printed as a plain number, the length, instead of as
            // a calendar date. Events below are treated the same way.
            if (o.IsWiederkehrend())
                dates = "length " + std::to_string(a->GetBis().GetValue());
            else
                dates = Date(a->GetVon()) + " to " + Date(a->GetBis());
            std::snprintf(buffer, sizeof buffer, "done %d, done until %s, type %d, priority %d", a->GetErledigt(),
                          Date(a->GetLastErledigtWied()).c_str(), a->GetTyp(), a->GetPrioritaet());
            marks = buffer;
        } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&o)) {
            text = e->GetText().GetS();
            if (o.IsWiederkehrend())
                dates = "length " + std::to_string(e->GetBis().GetValue());
            else
                dates = Date(e->GetVon()) + " to " + Date(e->GetBis());
            std::snprintf(buffer, sizeof buffer, "done %d, done until %s, type %d", e->GetErledigt(),
                          Date(e->GetLastErledigtWied()).c_str(), int(e->GetTyp()));
            marks = buffer;
        }
        s += "  text: " + Escaped(text.c_str()) + "\n";
        s += "  when: " + dates + "\n";
        if (const OmbraWiederkehrend* w = o.GetWiederkehrend()) {
            std::snprintf(buffer, sizeof buffer, "kind %d (%d, %d, %d) from %s until %s count %d", w->GetTypW(),
                          w->GetParamW(0), w->GetParamW(1), w->GetParamW(2), Date(w->GetBeginW()).c_str(),
                          Date(w->GetEndW()).c_str(), w->GetMaxZahlW());
            s += std::string("  recurrence: ") + buffer + "\n";
        }
        s += "  marks: " + marks + ", private " + std::to_string(o.GetPrivate()) + "\n";
        s += "  state: sequence " + std::to_string(b.sequence) + ", status " + std::to_string(b.statusCode) + ", ask " +
             std::to_string(b.askValue) + "\n";
        if (o.HasNotiz())
            s += "  note: " + Escaped(o.GetNotiz()) + "\n";
        // The trigger is "" only when there was no TRIGGER line, so a trigger without an ACTION,
        // or the reverse, is still shown.
        if (!b.action.empty() || !b.trigger.empty())
            s += "  alarm: " + b.action + " " + b.trigger + "\n";
    }
    if (reader.warnings.Length()) {
        s += "warnings:\n";
        std::string w = reader.warnings.GetS();
        size_t pos = 0;
        // Splits the warnings at CR LF and indents each one. For "A\r\nB" the first pass prints A
        // and moves pos to 3; the second finds no separator, prints B and stops. pos never passes
        // the end of the string, so substr cannot throw.
        for (;;) {
            size_t crlf = w.find("\r\n", pos);
            s += "  " + w.substr(pos, crlf == std::string::npos ? std::string::npos : crlf - pos) + "\n";
            if (crlf == std::string::npos)
                break;
            pos = crlf + 2;
        }
    }
    return s;
}

// Describes an object on its own, with the kind taken from the object instead of from a Built
// record. The uid, state and alarm lines are absent because those values belong to the record. The
// layout is written out separately from DescribeImport, so a format change meant for both has to
// be made twice.
std::string DescribeObject(const OmbraObject& o)
{
    std::string s = std::string(KindName(o.GetKalObjectType())) + "\n";
    char buffer[200];
    std::string text;
    std::string dates;
    std::string marks;
    if (auto* t = dynamic_cast<const OmbraTermin*>(&o)) {
        text = t->GetText().GetS();
        dates = (o.IsWiederkehrend() ? std::string("-") : Date(t->GetDatum())) + " " + Time(t->GetVon()) + " to " +
                Time(t->GetBis());
        std::snprintf(buffer, sizeof buffer, "done %d, done until %s, type %d", t->GetErledigt(),
                      Date(t->GetLastErledigtWied()).c_str(), int(t->GetTyp()));
        marks = buffer;
    } else if (auto* a = dynamic_cast<const OmbraAufgabe*>(&o)) {
        text = a->GetText().GetS();
        dates = o.IsWiederkehrend() ? "length " + std::to_string(a->GetBis().GetValue())
                                    : Date(a->GetVon()) + " to " + Date(a->GetBis());
        // Unlike in DescribeImport, the marks of a task also contain its GetAlarmBis value.
        std::snprintf(buffer, sizeof buffer, "done %d, done until %s, type %d, priority %d, alarm at due %d",
                      a->GetErledigt(), Date(a->GetLastErledigtWied()).c_str(), a->GetTyp(), a->GetPrioritaet(),
                      a->GetAlarmBis());
        marks = buffer;
    } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&o)) {
        text = e->GetText().GetS();
        dates = o.IsWiederkehrend() ? "length " + std::to_string(e->GetBis().GetValue())
                                    : Date(e->GetVon()) + " to " + Date(e->GetBis());
        std::snprintf(buffer, sizeof buffer, "done %d, done until %s, type %d", e->GetErledigt(),
                      Date(e->GetLastErledigtWied()).c_str(), int(e->GetTyp()));
        marks = buffer;
    }
    s += "  text: " + Escaped(text.c_str()) + "\n";
    s += "  when: " + dates + "\n";
    if (const OmbraWiederkehrend* w = o.GetWiederkehrend()) {
        std::snprintf(buffer, sizeof buffer, "kind %d (%d, %d, %d) from %s until %s count %d", w->GetTypW(),
                      w->GetParamW(0), w->GetParamW(1), w->GetParamW(2), Date(w->GetBeginW()).c_str(),
                      Date(w->GetEndW()).c_str(), w->GetMaxZahlW());
        s += std::string("  recurrence: ") + buffer + "\n";
    }
    s += "  marks: " + marks + ", private " + std::to_string(o.GetPrivate()) + "\n";
    if (o.HasNotiz())
        s += "  note: " + Escaped(o.GetNotiz()) + "\n";
    return s;
}

// Each call uses a new reader, so objects and warnings of different files do not mix. The
// description is made even when the import returns an error, and then shows that error with
// whatever was recorded.
std::string DescribeFile(const char* path)
{
    RecordingReader reader;
    String result = reader.ImportFile(path);
    return DescribeImport(reader, result);
}
