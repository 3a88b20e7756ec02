// The main pages of the appointment, event and task edit forms ("TerminEdit", "EreignisEdit",
// "AufgabeEdit"), and the hand-over to the calendars, reminder and recurrence pages.
#include "WebFormParts.h"
#include "WebForms.h"

#include "KalObjectType.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"
#include "WebSessionState.h"

#include <functional>

using namespace webforms;

namespace {

// Written by EditForm in place of the whole form when the session's edit object is absent or
// doesn't fit the form asked for.
const char NotValidText[] = "The object, which should be changed, is not valid anymore!";

// Holds what differs between the three forms, so that EditForm can serve them all. The two edit
// types are compared with the session's EditType, and the prefix goes into the field names as well
// as the URLs.
struct FormKind {
    const char* form;     // "TerminEdit"
    const char* prefix;   // "Termin": field names and the identifiers
    int32_t single;       // EditType of the single object
    int32_t recurring;    // EditType of the recurring object
    const char* tab;      // first tab image, single
    int tabWidth;
    const char* seriesTab;   // first tab image, recurring
    int seriesTabWidth;
};

const FormKind TerminKind = {"TerminEdit",       "Termin", KalObjectTermin,         KalObjectTerminW,
                             "buttontermin.gif", 102,      "buttonterminserie.gif", 173};
const FormKind EreignisKind = {"EreignisEdit",       "Ereignis", KalObjectEreignis,         KalObjectEreignisW,
                               "buttonereignis.gif", 51,         "buttonereignisserie.gif", 123};
const FormKind AufgabeKind = {"AufgabeEdit",       "Aufgabe", KalObjectAufgabe,          KalObjectAufgabeW,
                              "buttonaufgabe.gif", 44,        "buttonaufgabenserie.gif", 113};

// Builds the posted field name, for example "Termin" and "Datum" give "TerminDatum". Renaming a
// prefix or field here changes what the browser sends back.
std::string Name(const FormKind& kind, const char* field)
{
    return std::string(kind.prefix) + field;
}

// A text area whose text comes back unchanged. The line feed right after the opening tag is
// dropped by every browser, so a text that begins with a line break keeps it.
std::string TextArea(const std::string& name, int rows, const char* text, size_t length)
{
    std::string f =
        "<textarea name=\"" + name + "\" rows=\"" + std::to_string(rows) + "\" cols=\"30\"" + InputStyle + ">\n";
    AppendField(f, text, length);
    f += "</textarea>";
    return f;
}

// The value stands between double quotes and goes through AppendField with its explicit length, as
// the text of a text area does.
std::string TextInput(const std::string& name, int size, const std::string& value)
{
    std::string f = "<input type=\"text\" name=\"" + name + "\" size=\"" + std::to_string(size) + "\" value=\"";
    AppendField(f, value.data(), value.size());
    f += "\"";
    f += InputStyle;
    f += ">";
    return f;
}

// Leaves the select element open: the caller must append the options and the closing tag, as
// SelectOf and the priority row do.
std::string SelectHead(const std::string& name)
{
    return "<select name=\"" + name + "\" size=\"1\"" + InputStyle + ">";
}

// The posted value is the index into texts, which must hold at least count entries. If selected
// lies outside 0 to count - 1, no option is marked and a browser shows the first one.
std::string SelectOf(const std::string& name, const char* const* texts, int count, int selected)
{
    std::string f = SelectHead(name);
    for (int i = 0; i < count; ++i)
        AppendOption(f, i, texts[i], i == selected);
    f += "</select>";
    return f;
}

// Posts 0 for No and 1 for Yes, which are the indexes of the two texts.
std::string YesNo(const std::string& name, bool yes)
{
    static const char* const texts[] = {"No", "Yes"};
    return SelectOf(name, texts, 2, yes ? 1 : 0);
}

// Returns the small text as a string, so that it can be joined to an input within one cell.
std::string Hint(const char* text)
{
    std::string f;
    AppendSmall(f, text);
    return f;
}

// An invalid date becomes an empty string and thus an empty input field.
std::string DateText(XDatum date)
{
    return date.IsValid() ? std::string(HtmlDate(date).GetS()) : std::string();
}

// The position in these arrays is the object's type value, so entries can't be reordered without
// changing the meaning of existing types. "Information" is 2 here but 1 in TaskTypes, which has no
// "Bold". The row writers pass the lengths, 6 and 5, as plain numbers.
const char* const ObjectTypes[] = {"Normal", "Bold", "Information", "Question", "Exclamation", "Stop"};
const char* const TaskTypes[] = {"Normal", "Information", "Question", "Exclamation", "Stop"};

// The text and its length are both guarded by HasNotiz, so an object without a note gets an empty
// text area.
std::string Note(const OmbraObject& o, const FormKind& kind)
{
    return TextArea(Name(kind, "Notiz"), 3, o.HasNotiz() ? o.GetNotiz() : "",
                    o.HasNotiz() ? size_t(o.GetNotizLength()) : 0);
}

// True if the object's recurrence data holds a valid date, that is, if it stands for one
// occurrence and not for the series as a whole. The row writers use it to decide on the
// "Completed" row.
bool HasInstance(const OmbraObject& o)
{
    const OmbraWiederkehrend* w = o.GetWiederkehrend();
    return w && w->GetSetDatumW().IsValid();
}

// The rows between the header and the confirmation row, by kind.
void TerminRows(std::string& h, const OmbraTermin& t, int32_t editType)
{
    const FormKind& k = TerminKind;
    // Held in a named variable so that GetS() and Length() describe the same text while TextArea
    // reads it.
    String text = t.GetText();
    AppendEditRow(h, "Text:", TextArea(Name(k, "Text"), 2, text.GetS(), size_t(text.Length())), true, true);
    AppendSpacerRow(h, 6);
    // The date field belongs to a single appointment; for the recurring edit type the row is left
    // out, so no date is posted from this page.
    if (editType == KalObjectTermin) {
        AppendEditRow(h, "Date:", TextInput(Name(k, "Datum"), 12, DateText(t.GetDatum())) + Hint(" (M/D/YYYY)"));
        AppendSpacerRow(h, 6);
    }
    // HtmlTime returns a temporary whose characters are copied into the std::string before the
    // statement ends. Keeping the bare pointer instead would leave it dangling. An invalid time
    // gives an empty field.
    std::string von = t.GetVon().IsValid() ? HtmlTime(t.GetVon()).GetS() : "";
    std::string bis = t.GetBis().IsValid() ? HtmlTime(t.GetBis()).GetS() : "";
    AppendEditRow(h, "Time:",
                  TextInput(Name(k, "Start"), 6, von) + "-" + TextInput(Name(k, "End"), 6, bis) +
                      Hint(" (HH:MM (PM)-HH:MM (PM))"));
    AppendSpacerRow(h, 6);
    AppendEditRow(h, "Type:", SelectOf(Name(k, "Typ"), ObjectTypes, 6, t.GetTyp()));
    AppendSpacerRow(h, 6);
    AppendEditRow(h, "Note:", Note(t, k), true, true);
    AppendSpacerRow(h, 6);
    // A series as a whole has no completion state to edit here; the row appears for a single
    // appointment or for one occurrence of a series.
    if (editType == KalObjectTermin || HasInstance(t)) {
        AppendEditRow(h, "Completed:", YesNo(Name(k, "Erledigt"), t.GetErledigt() != 0));
        AppendSpacerRow(h, 6);
    }
    AppendEditRow(h, "Private:", YesNo(Name(k, "Privat"), t.GetPrivate() != 0));
    AppendSpacerRow(h, 6);
}

// The length of a recurring event or task: its days, kept as the raw value of its end date.
std::string Days(XDatum bis)
{
    // The raw value counts days, not a calendar date. 0 is shown as "1", so the field doesn't
    // offer an empty duration; 3 is shown as "3".
    uint32_t days = bis.GetValue();
    return std::to_string(days == 0 ? 1u : days);
}

// Shared by events and tasks; Object has to offer GetVon and GetBis. A recurring object posts one
// "Dauer" field with a number of days, a single one posts "Start" and "End" as dates, so whatever
// reads the form must tell the two cases apart.
template <class Object>
void DateRows(std::string& h, const FormKind& k, const Object& o, bool recurring)
{
    if (recurring)
        AppendEditRow(h, "Duration:", TextInput(Name(k, "Dauer"), 4, Days(o.GetBis())) + " " + Hint("days"), false,
                      true);
    else
        AppendEditRow(h, "Duration:",
                      TextInput(Name(k, "Start"), 12, DateText(o.GetVon())) + "-" +
                          TextInput(Name(k, "End"), 12, DateText(o.GetBis())) + Hint(" (M/D/YYYY-M/D/YYYY)"));
    AppendSpacerRow(h, 6);
}

void EreignisRows(std::string& h, const OmbraEreignis& e, int32_t editType)
{
    const FormKind& k = EreignisKind;
    String text = e.GetText();
    AppendEditRow(h, "Text:", TextArea(Name(k, "Text"), 2, text.GetS(), size_t(text.Length())), true, true);
    AppendSpacerRow(h, 6);
    // The edit type, not the object's own recurrence flag, chooses between the day count and the
    // two dates.
    DateRows(h, k, e, editType == KalObjectEreignisW);
    AppendEditRow(h, "Type:", SelectOf(Name(k, "Typ"), ObjectTypes, 6, e.GetTyp()));
    AppendSpacerRow(h, 6);
    AppendEditRow(h, "Note:", Note(e, k), true, true);
    AppendSpacerRow(h, 6);
    if (editType == KalObjectEreignis || HasInstance(e)) {
        AppendEditRow(h, "Completed:", YesNo(Name(k, "Erledigt"), e.GetErledigt() != 0));
        AppendSpacerRow(h, 6);
    }
    AppendEditRow(h, "Private:", YesNo(Name(k, "Privat"), e.GetPrivate() != 0));
    AppendSpacerRow(h, 6);
}

// Follows the event rows, with the shorter type list and two additions: the reminder check box and
// the priority.
void AufgabeRows(std::string& h, const OmbraAufgabe& a, int32_t editType)
{
    const FormKind& k = AufgabeKind;
    String text = a.GetText();
    AppendEditRow(h, "Text:", TextArea(Name(k, "Text"), 2, text.GetS(), size_t(text.Length())), true, true);
    AppendSpacerRow(h, 6);
    DateRows(h, k, a, editType == KalObjectAufgabeW);
    AppendEditRow(h, "Type:", SelectOf(Name(k, "Typ"), TaskTypes, 5, a.GetTyp()));
    AppendSpacerRow(h, 6);
    std::string alarm;
    // The box is ticked for any nonzero GetAlarmBis. Its name is spelled out in full and not built
    // from the prefix by Name.
    AppendCheckBox(alarm, "AufgabeAlarmEnd", a.GetAlarmBis() != 0);
    AppendSmall(alarm, " refer to end-date");
    AppendEditRow(h, "Reminder:", alarm);
    AppendSpacerRow(h, 6);
    AppendEditRow(h, "Note:", Note(a, k), true, true);
    AppendSpacerRow(h, 6);
    if (editType == KalObjectAufgabe || HasInstance(a)) {
        AppendEditRow(h, "Completed:", YesNo(Name(k, "Erledigt"), a.GetErledigt() != 0));
        AppendSpacerRow(h, 6);
    }
    AppendEditRow(h, "Private:", YesNo(Name(k, "Privat"), a.GetPrivate() != 0));
    AppendSpacerRow(h, 6);
    std::string prio = SelectHead("AufgabePrioritaet");
    // Offers 0 to 10, eleven options, with 0 labelled "None". The value posted is the number
    // itself; a stored priority above 10 would leave no option marked.
    for (int p = 0; p <= 10; ++p)
        AppendOption(prio, p, p == 0 ? "None" : std::to_string(p).c_str(), p == a.GetPrioritaet());
    prio += "</select>";
    AppendEditRow(h, "Priority", prio);
    AppendSpacerRow(h, 6);
}

using RowWriter = std::function<void(std::string&, const OmbraObject&, int32_t)>;

// Common path of the three forms: check the session's edit object, pass control to another page if
// ObjectPage asks for it, otherwise build the main page around the kind's own rows. It returns 1
// on each path, including the one that writes the message.
int EditForm(WebPageContext& page, const char* parameter, OutputBuffer* output, const FormKind& kind,
             const RowWriter& rows, bool (*isKind)(const OmbraObject&))
{
    EditFormUrls urls = EditFormUrls::Read(parameter);
    WebSessionState& state = page.state;
    const OmbraObject* object = state.EditObject.get();
    // The order matters: the null test must come before isKind dereferences the object. isKind
    // checks the real class, which is what makes the static_cast in the row writers valid.
    if ((state.EditType != kind.single && state.EditType != kind.recurring) || !object || !isKind(*object)) {
        output->Append(NotValidText);
        return 1;
    }
    // Taken from the object itself, while the rows get EditType. This flag picks the tab image and
    // its width and is passed to the tab bar.
    const bool recurring = object->IsWiederkehrend() != 0;
    const char* tab = recurring ? kind.seriesTab : kind.tab;
    const int tabWidth = recurring ? kind.seriesTabWidth : kind.tabWidth;
    // Page 0 is the main form below. For the others the identifiers are added to the URLs first,
    // since the called page receives those URLs and writes the output itself.
    if (state.ObjectPage != 0) {
        urls.AppendPair(kind.prefix, state.EditKal, object->GetId());
        switch (state.ObjectPage) {
        case 1: HtmlCalEdit(page, urls.page, urls.save, urls.cancel, output, tab, tabWidth); break;
        case 2: HtmlAlarmEdit(page, urls.page, urls.save, urls.cancel, output, tab, tabWidth); break;
        // The recurrence page opens for the recurring edit type alone. With the single type
        // nothing is appended, just as for an unknown page number.
        case 3:
            if (state.EditType == kind.recurring)
                HtmlSerieEdit(page, urls.page, urls.save, urls.cancel, output, object->GetWiederkehrend(), tab,
                              tabWidth);
            break;
        default: break;
        }
        return 1;
    }
    // The main form needs the identifiers too, and also the delete URL, which the other pages
    // aren't given.
    urls.AppendPair(kind.prefix, state.EditKal, object->GetId());
    urls.AppendDeleteId(kind.prefix, object->GetId());

    std::string h;
    AppendFormHead(h, kind.form);
    AppendTabBar(h, kind.form, urls.page, tab, tabWidth, 0, recurring, 6);
    AppendEditRow(h, "", "&nbsp;");
    rows(h, *object, state.EditType);
    // The confirmation row needs the engine, so it is dropped when there is none; the rest of the
    // form is still written.
    if (page.engine)
        AppendConfirmRow(h, *page.engine, *object, state.EditKal, Name(kind, "Rueck").c_str());
    AppendButtonRows(h, kind.form, &urls.del, urls.save, urls.cancel, 6);
    AppendFormEnd(h);
    // The form is collected in h and appended once, after the end of the form is in place.
    AppendTo(output, h);
    return 1;
}

}   // namespace

// The cast in the first lambda relies on the second one, which EditForm runs beforehand. The
// second must stay without captures, because EditForm takes it as a plain function pointer.
int HtmlEditTerminForm(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    return EditForm(
        page, parameter, output, TerminKind,
        [](std::string& h, const OmbraObject& o, int32_t type) {
            TerminRows(h, static_cast<const OmbraTermin&>(o), type);
        },
        [](const OmbraObject& o) { return dynamic_cast<const OmbraTermin*>(&o) != nullptr; });
}

// Pairs the event rows with a test for the same class; if the two named different classes, the
// cast would no longer be covered.
int HtmlEditEreignisForm(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    return EditForm(
        page, parameter, output, EreignisKind,
        [](std::string& h, const OmbraObject& o, int32_t type) {
            EreignisRows(h, static_cast<const OmbraEreignis&>(o), type);
        },
        [](const OmbraObject& o) { return dynamic_cast<const OmbraEreignis*>(&o) != nullptr; });
}

// Same pairing for tasks: the dynamic_cast test must name the class that the row lambda casts to.
int HtmlEditAufgabeForm(WebPageContext& page, const char* parameter, OutputBuffer* output)
{
    return EditForm(
        page, parameter, output, AufgabeKind,
        [](std::string& h, const OmbraObject& o, int32_t type) {
            AufgabeRows(h, static_cast<const OmbraAufgabe&>(o), type);
        },
        [](const OmbraObject& o) { return dynamic_cast<const OmbraAufgabe*>(&o) != nullptr; });
}
