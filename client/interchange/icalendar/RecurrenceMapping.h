#pragma once
// RecurrenceMapping: what the mapping of an RRULE does to an object's recurrence part, in
// order: the setter calls with their values and the warnings between them, and the error that
// ends it ("" none). KalImportVCal::MapRule makes it from the rule's parts alone (on the
// reading thread when the import reads ahead), KalImportVCal::ApplyRule replays it on the
// object (on the importing thread), so that the object sees the very calls the mapping would
// have made on it.
#include <cstdint>
#include <vector>

#include "String.h"
#include "XDatum.h"

class RecurrenceMapping {
public:
    struct Step {
        enum Op : uint8_t { BeginW, EndW, MaxZahlW, TypW, ParamW, Warning } op;
        int32_t a;     // the value, the parameter's index, the warning's text
        int32_t b;     // a parameter's value
        XDatum date;   // the date of BeginW and EndW
    };

    // The calls of the mapping, recorded.
    void SetBeginW(XDatum d) { m_steps.push_back({Step::BeginW, 0, 0, d}); }
    void SetEndW(XDatum d) { m_steps.push_back({Step::EndW, 0, 0, d}); }
    void SetMaxZahlW(int32_t count) { Add(Step::MaxZahlW, count); }
    void SetTypW(int32_t kind) { Add(Step::TypW, kind); }
    void SetParamW(int32_t index, int32_t value) { Add(Step::ParamW, index, value); }
    void Warning(int32_t textId) { Add(Step::Warning, textId); }

    const std::vector<Step>& Steps() const { return m_steps; }
    // Whether this is the mapping for a first occurrence on that date (a mapping begins with
    // the begin date; an empty one was never made).
    bool MadeFor(XDatum begin) const
    {
        return !m_steps.empty() && m_steps.front().op == Step::BeginW &&
               m_steps.front().date.GetValue() == begin.GetValue();
    }
    String error;   // the text that ends the mapping, or ""

private:
    void Add(Step::Op op, int32_t a, int32_t b = 0) { m_steps.push_back({op, a, b, XDatum()}); }
    std::vector<Step> m_steps;
};
