#pragma once
// The objects whose streams the golden files under testdata/objects/ hold, built through the
// classes' setters, and the table of golden cases.
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

// The day number of a date, reckoned here independently of XDatum.
XDatum Day(int year, unsigned month, unsigned day);
XDatum DayValue(uint32_t value);
XTime TimeValue(int32_t value);

std::unique_ptr<OmbraTermin> MakeMeeting();         // "Meeting": a private appointment with note and reminder
std::unique_ptr<OmbraAufgabe> MakeDigitsTask();     // a task with a 104-character text and priority 5
std::unique_ptr<OmbraEreignis> MakeHolidays();      // a private event with note and reminder
std::unique_ptr<OmbraTerminW> MakeStandup();        // a recurring appointment with ids
std::unique_ptr<OmbraAufgabeW> MakeRent();          // a recurring task
std::unique_ptr<OmbraEreignisW> MakeBirthday();     // a recurring event
std::unique_ptr<OmbraTermin> MakeDesktopTermin();   // every place of the desktop's data used

struct GoldenCase {
    std::string file;   // testdata/objects/<file>.hex
    int version;
    int shortForm;
    std::function<std::unique_ptr<OmbraObject>()> make;
    int32_t lostOnRead;   // Compare bits that the version cannot carry (private mark, priority)
};
const std::vector<GoldenCase>& GoldenCases();
// Test names and messages show a case by its file name.
void PrintTo(const GoldenCase& golden, std::ostream* out);

// Every kind of object with some data, for tests that run over all classes.
std::vector<std::unique_ptr<OmbraObject>> SampleObjects();
