#include "PalmToDoRecord.h"

#include "OmbraAufgabe.h"
#include "PalmRecordBytes.h"

#include <cstdio>

using namespace PalmBytes;

int PalmToDoRecord::Unpack(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    uint16_t due = 0;
    uint8_t prio = 0;
    std::string desc, text;
    // All parts are read into locals first, so a malformed record leaves the fields untouched.
    if (!in.Word(due) || !in.Byte(prio) || !in.Text(desc) || !in.Text(text))
        return -1;
    XDatum date;
    if (due != None && !UnpackDate(due, date))
        return -1;
    dueDate = date;
    priority = prio;
    description = LfToCrLf(desc);
    note = LfToCrLf(text);
    return 0;
}

int PalmToDoRecord::Pack(PalmRawRecord& descriptor)
{
    uint16_t due = None;
    if (dueDate.IsValid() && !PackDate(dueDate, due))
        return PalmPackDateOutOfRange;
    std::string desc = CrLfToLf(description), text = CrLfToLf(note);
    // The 5 is two bytes of date, one of priority and two terminating zeros: an 8 character
    // description without a note gives 13 bytes. Sizes are taken after the line end conversion, as
    // that is what gets stored.
    if (5 + desc.size() + text.size() > PalmMaxRecordSize)
        return PalmPackTooLarge;
    Writer out;
    out.Word(due);
    out.Byte(priority);
    out.Text(desc);
    out.Text(text);
    m_packed = std::move(out.Result());
    descriptor.data = m_packed.data();
    descriptor.recordSize = uint32_t(m_packed.size());
    descriptor.bufferSize = uint32_t(m_packed.size());
    descriptor.attributes = 0;
    return PalmPackOk;
}

std::string PalmToDoRecord::Fingerprint() const
{
    char head[64];
    std::snprintf(head, sizeof head, "%lux%ux%ux%ux", (unsigned long)dueDate.GetValue(), unsigned(priority),
                  unsigned(description.size()), unsigned(note.size()));
    // The lengths keep shifted text apart: "ab" with "c" has 2x1x before "abc", "a" with "bc" has
    // 1x2x.
    return head + description + note;
}

void PalmToDoRecord::FromAufgabe(const OmbraAufgabe& task)
{
    // Only bit 7 follows the task: 0x83 becomes 0x03 when the task is open again.
    priority = uint8_t((priority & ~CompletedBit) | (task.GetErledigt() ? CompletedBit : 0));
    dueDate = task.GetBis();
    description = task.GetText().GetS();
    note = task.HasNotiz() ? std::string(task.GetNotiz(), size_t(task.GetNotizLength())) : std::string();
}

void PalmToDoRecord::ToAufgabe(OmbraAufgabe& task, int32_t kalId) const
{
    task.SetErledigt((priority & CompletedBit) ? 1 : 0);
    task.SetBis(dueDate);
    task.SetText(String(description.c_str(), 200));
    task.SetNotiz(note.empty() ? nullptr : note.c_str());
    if (!task.IsWiederkehrend())
        task.GetErinnerung().CalculateDatum(task.GetBaseDate(), task.GetBaseTime());
    if (!task.GetIdList().IsIdIn(kalId))
        task.GetIdList().AddId(kalId);
}
