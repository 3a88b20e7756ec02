/*
 * Turns a change mask into text by walking a fixed table of bits and text ids, whose order is the
 * order of the output.
 */
#include "ChangeListText.h"

#include "KalChangeMask.h"
#include "SaveTexts.h"

#include <string>

namespace {

struct ChangePoint {
    int32_t bit;
    int textId;
};

const ChangePoint kPoints[] = {
    {KalChangeDate, 68},       {KalChangeTime, 69},     {KalChangeReminder, 70}, {KalChangeCalendars, 71},
    {KalChangeContent, 72},    {KalChangePrivate, 614}, {KalChangeMember, 73},   {KalChangeNote, 74},
    {KalChangeRecurrence, 75}, {KalChangeType, 76},     {KalChangeState, 77},    {KalChangeExternalRefs, 78},
};

}   // namespace

void ChangeListText(String& text, int32_t mask)
{
    // Built apart from text, so the comma test sees only this list and not what the caller had
    // already put into text.
    std::string list;
    for (const ChangePoint& point : kPoints) {
        if (!(mask & point.bit))
            continue;
        if (!list.empty())
            list += ",";
        list += SaveText(point.textId);
    }
    if (!list.empty())
        text.Add(list.c_str());
}
