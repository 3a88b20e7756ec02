#pragma once
// ComponentProperties: what the import reader collects from one VEVENT or VTODO while it reads
// the component's lines (KalImportVCal::ImportComponent), for the stages that identify, build
// and store the object. The record owns the content lines it keeps.
#include <cstdint>
#include <memory>

#include "ContentLine.h"
#include "RecurrenceMapping.h"
#include "String.h"
#include "XDateTime.h"

struct ComponentProperties {
    String componentName;   // "VEVENT" or "VTODO"

    ContentLinePtr summary;       // SUMMARY (later ones appended)
    ContentLinePtr description;   // DESCRIPTION (later ones appended)
    ContentLinePtr extraNotes;    // LOCATION, RESOURCES, COMMENT, CONTACT, ORGANIZER
    ContentLinePtr start;         // DTSTART
    ContentLinePtr end;           // DTEND
    ContentLinePtr due;           // DUE
    ContentLinePtr duration;      // DURATION
    ContentLinePtr rule;          // RRULE (the first one)
    ContentLinePtr uid;           // UID
    ContentLinePtr action;        // ACTION inside VALARM
    ContentLinePtr trigger;       // TRIGGER inside VALARM

    int completed = 0;            // COMPLETED, PERCENT-COMPLETE:100, STATUS:COMPLETED
    XDateTime completedAt;        // COMPLETED
    int32_t sequence = -1;        // SEQUENCE; -1 none
    XDateTime stamp;              // DTSTAMP
    XDateTime lastModified;       // LAST-MODIFIED
    int isPrivate = 0;            // CLASS:PRIVATE
    int32_t priority = 0;         // PRIORITY mapped: 1 -> 9 .. 9 -> 1, 0 none
    int32_t typeValue = 0;        // X-TIDORATYPE
    int32_t askValue = 0;         // X-TIDORAASK
    int32_t statusCode = 0;       // STATUS: 1 tentative, 2 confirmed, 3 cancelled
    int singleOccurrence = 0;     // RECURRENCE-ID
    int inAlarm = 0;              // between BEGIN:VALARM and END:VALARM
    int summaryLineWritten = 0;   // the object summary stands before its warnings

    // Taken from the lines above once the component is read (KalImportVCal::TakeValues; on the
    // reading thread when the import reads ahead), so that identifying and building the object
    // do not go back to the lines' text.
    String uidText;             // UID as the import uses it (KalImportVCal::UidText)
    XDateTime startAt;          // DTSTART parsed (invalid when absent or bad)
    XDateTime endAt;            // DTEND parsed
    XDateTime dueAt;            // DUE parsed
    ContentLinePtr ruleParts;   // the RRULE split into its parts (as parameters)
    String ruleSplitError;      // why the RRULE could not be split, or ""
    // The RRULE mapped for a first occurrence on DTSTART's date (empty without a valid one),
    // which is the begin of every kind unless the end lies before the start; building the
    // object replays it when it was made for the object's begin and maps the rule anew
    // otherwise.
    RecurrenceMapping ruleMapping;
};
