// KalImportVCal::ImportComponent: reads the lines of one VEVENT or VTODO into
// ComponentProperties, with the warnings and errors of the reading, and hands the collected
// component to ImportObject.
#include <cstring>

#include "ICalValueParsers.h"
#include "KalImportTexts.h"
#include "KalImportVCal.h"

namespace {

// The labels that LOCATION, RESOURCES, COMMENT, CONTACT and ORGANIZER get in the note.
const char* ExtraNoteLabel(const ContentLine& line)
{
    if (line.NameIs("LOCATION"))
        return "Ort: ";
    if (line.NameIs("RESOURCES"))
        return "Resourcen: ";
    if (line.NameIs("COMMENT"))
        return "Kommentar: ";
    if (line.NameIs("CONTACT"))
        return "Kontaktpartner: ";
    if (line.NameIs("ORGANIZER"))
        return "Organisiert von: ";
    // Null tells ImportComponent that the line does not belong in the note, so the branches after
    // this test get their turn.
    return nullptr;
}

}   // namespace

// Collects the lines up to the matching END in p and lets HandOver deal with them there. A text
// returned is an error that ends the component; an empty String lets the import go on. Warnings
// are only recorded and reading continues. componentName is compared again at each END, so its
// text must stay alive during the whole call, nested components included.
String KalImportVCal::ImportComponent(const char* componentName)
{
    ComponentProperties p;
    p.componentName = componentName;
    // Open while its lines are read, so that a component read inside it knows its summary.
    struct OpenComponent {
        OpenComponent(std::vector<ComponentProperties*>& open, ComponentProperties& p) : m_open(open)
        {
            open.push_back(&p);
        }
        // Runs on each return, the errors included, so the list does not keep a pointer to a p
        // that is gone. p is declared before the guard and therefore outlives it.
        ~OpenComponent() { m_open.pop_back(); }
        std::vector<ComponentProperties*>& m_open;
    } openGuard(m_openComponents, p);

    for (;;) {
        // Each turn owns its line. A branch that needs it later moves it into p; otherwise it is
        // freed at the end of the turn.
        ContentLinePtr line = ReadContentLine();
        if (line->HasError())
            return line->error;

        if (line->NameIs("BEGIN")) {
            // An alarm is read by this same loop with a flag, not by a nested call, so it has to
            // be counted here. Any other BEGIN, and one inside an alarm, goes to ReadComponent.
            if (!p.inAlarm && line->ValueIs("VALARM")) {
                String error;
                if (CountComponent(error) != 0)
                    return error;
                p.inAlarm = 1;
                continue;
            }
            String result = ReadComponent(line->GetValueText());
            if (result.Length())
                return ComponentError(p, result);
            continue;
        }
        if (line->NameIs("END")) {
            if (p.inAlarm && line->ValueIs("VALARM")) {
                p.inAlarm = 0;
                continue;
            }
            // The component's own END counts only outside an alarm. END:VEVENT while the VALARM is
            // still open falls through to the error, as does the END of any other component.
            if (!p.inAlarm && line->ValueIs(componentName))
                break;
            return ComponentError(p, KalImportText(414));
        }

        // Alarm lines stop here, so an alarm's DESCRIPTION or DURATION cannot get into the fields
        // of the event or task around it.
        if (p.inAlarm) {
            if (line->NameIs("ACTION")) {
                if (p.action)
                    return ComponentError(p, KalImportText(430));
                p.action = std::move(line);
            } else if (line->NameIs("TRIGGER")) {
                if (p.trigger)
                    return ComponentError(p, KalImportText(431));
                p.trigger = std::move(line);
            }
            continue;
        }

        // Points into the line, so it may be used only in branches that do not move the line away.
        const char* value = line->GetValueText();
        // Repeated SUMMARY and DESCRIPTION lines are joined in file order. A second DTSTART,
        // DTEND, DUE, DURATION or UID ends the component with an error, while a second RRULE is
        // only warned about and the first one stays.
        if (line->NameIs("SUMMARY")) {
            if (p.summary)
                p.summary->AppendValue(*line);
            else
                p.summary = std::move(line);
        } else if (line->NameIs("DESCRIPTION")) {
            if (p.description)
                p.description->AppendValue(*line);
            else
                p.description = std::move(line);
        } else if (line->NameIs("DTSTART")) {
            if (p.start)
                return ComponentError(p, KalImportText(422));
            p.start = std::move(line);
        } else if (line->NameIs("DTEND")) {
            if (p.end)
                return ComponentError(p, KalImportText(423));
            p.end = std::move(line);
        } else if (line->NameIs("DUE")) {
            if (p.due)
                return ComponentError(p, KalImportText(424));
            p.due = std::move(line);
        } else if (line->NameIs("DURATION")) {
            if (p.duration)
                return ComponentError(p, KalImportText(425));
            p.duration = std::move(line);
        } else if (line->NameIs("UID")) {
            if (p.uid)
                return ComponentError(p, KalImportText(426));
            p.uid = std::move(line);
        } else if (line->NameIs("RRULE")) {
            if (p.rule)
                ReadingWarning(p, KalImportText(427));
            else
                p.rule = std::move(line);
        } else if (line->NameIs("RDATE")) {
            ReadingWarning(p, KalImportText(428));
        } else if (line->NameIs("EXDATE") || line->NameIs("EXRULE")) {
            ReadingWarning(p, KalImportText(429));
        } else if (line->NameIs("COMPLETED")) {
            // The test asks for a valid date, not for an earlier line: after an unusable COMPLETED
            // a second one is still tried. DTSTAMP and LAST-MODIFIED work the same way.
            if (p.completedAt.IsValid()) {
                ReadingWarning(p, KalImportText(415));
            } else {
                p.completedAt = ParseDateTime(value);
                if (!p.completedAt.IsValid())
                    ReadingWarning(p, KalImportText(416));
            }
            // Set even when the date could not be read: the line alone marks the component as
            // completed.
            p.completed = 1;
        } else if (line->NameIs("SEQUENCE")) {
            // -1 stands for no SEQUENCE so far; the first one read is kept.
            if (p.sequence != -1)
                ReadingWarning(p, KalImportText(417));
            else
                p.sequence = LeadingNumber(value);
        } else if (line->NameIs("DTSTAMP")) {
            if (p.stamp.IsValid()) {
                ReadingWarning(p, KalImportText(418));
            } else {
                p.stamp = ParseDateTime(value);
                if (!p.stamp.IsValid())
                    ReadingWarning(p, KalImportText(419));
            }
        } else if (line->NameIs("LAST-MODIFIED")) {
            if (p.lastModified.IsValid()) {
                ReadingWarning(p, KalImportText(420));
            } else {
                p.lastModified = ParseDateTime(value);
                if (!p.lastModified.IsValid())
                    ReadingWarning(p, KalImportText(421));
            }
        } else if (const char* label = ExtraNoteLabel(*line)) {
            // The first such line becomes the note itself, with its label put in front; later ones
            // are added on a new line. LOCATION:Room 1 and then CONTACT:Office give "Ort: Room 1",
            // CR LF, "Kontaktpartner: Office".
            if (p.extraNotes) {
                p.extraNotes->AppendByte('\r');
                p.extraNotes->AppendByte('\n');
                p.extraNotes->AppendBytes(label, static_cast<uint32_t>(std::strlen(label)));
                p.extraNotes->AppendValue(*line);
            } else {
                line->PrependValue(label);
                p.extraNotes = std::move(line);
            }
        } else if (line->NameIs("PERCENT-COMPLETE")) {
            if (LeadingNumber(value) == 100)
                p.completed = 1;
        } else if (line->NameIs("PRIORITY")) {
            int32_t priority = LeadingNumber(value);
            // Turns the scale round so that a larger number is more urgent: 1 becomes 9, 5 stays 5
            // and 9 becomes 1. Values above 9 count as 1; 0, negative numbers and text without
            // digits give 0.
            p.priority = priority < 1 ? 0 : priority <= 9 ? 10 - priority : 1;
        } else if (line->NameIs("CLASS")) {
            if (line->ValueIs("PRIVATE"))
                p.isPrivate = 1;
        } else if (line->NameIs("X-TIDORATYPE")) {
            p.typeValue = LeadingNumber(value);
        } else if (line->NameIs("X-TIDORAASK")) {
            p.askValue = LeadingNumber(value);
        } else if (line->NameIs("STATUS")) {
            // COMPLETED sets the same flag as the COMPLETED line and PERCENT-COMPLETE 100, and
            // leaves statusCode alone. An unknown status changes nothing.
            if (line->ValueIs("COMPLETED"))
                p.completed = 1;
            else if (line->ValueIs("TENTATIVE"))
                p.statusCode = 1;
            else if (line->ValueIs("CONFIRMED"))
                p.statusCode = 2;
            else if (line->ValueIs("CANCELLED"))
                p.statusCode = 3;
        } else if (line->NameIs("RECURRENCE-ID")) {
            // Only noted here, because the remaining lines up to END must still be read before the
            // component can be left out.
            p.singleOccurrence = 1;
        }
    }

    // A single changed occurrence is dropped with a warning. This comes before the UID test, so a
    // missing UID in it is no error, and the empty String lets the import go on with the next
    // component.
    if (p.singleOccurrence) {
        ReadingWarning(p, KalImportText(432));
        return String();
    }
    if (!p.uid)
        return ComponentError(p, KalImportText(433));
    return HandOver(p);
}
