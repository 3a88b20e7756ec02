/*
 * Converts a Datebook record between the handheld's bytes and its fields, and condenses the fields
 * into a string for comparison. Unpack reads the parts in their fixed order into a temporary and
 * replaces the object at the very end, so a refused record changes nothing. Pack checks dates and
 * size before it writes the same order. The packed bytes belong to the object, so a descriptor
 * filled by Pack must not be used after the object is gone or packed again.
 */
#include "PalmDatebookRecord.h"

#include "PalmRecordBytes.h"

#include <cstdio>

using namespace PalmBytes;

int PalmDatebookRecord::Unpack(const uint8_t* data, size_t size, bool privateBit)
{
    Reader in(data, size);
    uint16_t startWord = 0, endWord = 0, dateWord = 0;
    uint8_t flags = 0, reserved = 0;
    if (!in.Word(startWord) || !in.Word(endWord) || !in.Word(dateWord) || !in.Byte(flags) || !in.Byte(reserved))
        return -1;
    PalmDatebookRecord r;
    // Without an end time the start word is not decoded at all, so odd start bytes do not refuse
    // an untimed record.
    if (endWord != None) {
        if (startWord != None && !UnpackTime(startWord, r.start))
            return -1;
        if (!UnpackTime(endWord, r.end))
            return -1;
    }
    if (!UnpackDate(dateWord, r.date))
        return -1;
    if (flags & FlagAlarm) {
        r.alarm.present = true;
        if (!in.Byte(r.alarm.advance) || !in.Byte(r.alarm.unit))
            return -1;
    }
    if (flags & FlagRepeat) {
        r.repeat.present = true;
        uint16_t endDate = 0;
        if (!in.Byte(r.repeat.type) || !in.Skip(1) || !in.Word(endDate) || !in.Byte(r.repeat.frequency) ||
            !in.Byte(r.repeat.repeatOn) || !in.Byte(r.repeat.startOfWeek) || !in.Skip(1))
            return -1;
        if (endDate != None && !UnpackDate(endDate, r.repeat.endDate))
            return -1;
    }
    if (flags & FlagExceptions) {
        if (!in.Word(r.exceptionCount) || !in.Bytes(2 * size_t(r.exceptionCount), r.exceptions))
            return -1;
    }
    std::string text;
    if (flags & FlagDescription) {
        if (!in.Text(text))
            return -1;
        r.description = LfToCrLf(text);
    }
    if (flags & FlagNote) {
        if (!in.Text(text))
            return -1;
        r.note = LfToCrLf(text);
    }
    r.privateMark = privateBit ? 1 : 0;
    // The packed buffer moves through the temporary and back, so a descriptor from an earlier Pack
    // still points at live bytes after this assignment.
    r.m_packed = std::move(m_packed);
    *this = std::move(r);
    return 0;
}

int PalmDatebookRecord::Pack(PalmRawRecord& descriptor)
{
    uint16_t dateWord = 0, repeatEnd = None;
    if (!PackDate(date, dateWord))
        return PalmPackDateOutOfRange;
    if (repeat.present && repeat.endDate.IsValid() && !PackDate(repeat.endDate, repeatEnd))
        return PalmPackDateOutOfRange;
    std::string desc = CrLfToLf(description), text = CrLfToLf(note);
    uint8_t flags = 0;
    if (!text.empty())
        flags |= FlagNote;
    if (!desc.empty())
        flags |= FlagDescription;
    if (alarm.present)
        flags |= FlagAlarm;
    if (repeat.present)
        flags |= FlagRepeat;
    if (exceptionCount)
        flags |= FlagExceptions;
    // Must add up to exactly what is written below; each text takes one more byte for its zero. An
    // alarm and the description "Lunch" give 8 + 2 + 6 = 16. Texts are measured after the line
    // ends have been shortened.
    size_t size = 8 + (alarm.present ? 2 : 0) + (repeat.present ? 8 : 0) +
                  (exceptionCount ? 2 + 2 * size_t(exceptionCount) : 0) + (desc.empty() ? 0 : desc.size() + 1) +
                  (text.empty() ? 0 : text.size() + 1);
    if (size > PalmMaxRecordSize)
        return PalmPackTooLarge;
    Writer out;
    out.Word(PackTime(start));
    out.Word(end.IsValid() ? PackTime(end) : None);
    out.Word(dateWord);
    out.Byte(flags);
    out.Byte(0);
    if (alarm.present) {
        out.Byte(alarm.advance);
        out.Byte(alarm.unit);
    }
    if (repeat.present) {
        out.Byte(repeat.type);
        out.Byte(0);
        out.Word(repeatEnd);
        out.Byte(repeat.frequency);
        out.Byte(repeat.repeatOn);
        out.Byte(repeat.startOfWeek);
        out.Byte(0);
    }
    if (exceptionCount) {
        // The exception dates are written back as they were read; a record that lost some of
        // them (it should not happen) is filled with zero words rather than cut short.
        std::vector<uint8_t> dates = exceptions;
        dates.resize(2 * size_t(exceptionCount), 0);
        out.Word(exceptionCount);
        out.Bytes(dates);
    }
    if (!desc.empty())
        out.Text(desc);
    if (!text.empty())
        out.Text(text);
    m_packed = std::move(out.Result());
    // The descriptor borrows the buffer. Its database handle, record id and category are not set
    // here and remain the caller's job.
    descriptor.data = m_packed.data();
    descriptor.recordSize = uint32_t(m_packed.size());
    descriptor.bufferSize = uint32_t(m_packed.size());
    descriptor.attributes = (privateMark != 0 && privateMark != -1) ? PalmRecPrivate : 0;
    return PalmPackOk;
}

std::string PalmDatebookRecord::Fingerprint() const
{
    char head[200];
    // The x between the numbers keeps 1 and 23 apart from 12 and 3. The two lengths do the same
    // for the texts appended below, where "ab" and "c" would otherwise read like "a" and "bc".
    std::snprintf(
        head, sizeof head, "%lux%lux%lux%s%ux%ux%s%ux%lux%ux%ux%ux%ux%ux", (unsigned long)uint32_t(start.GetValue()),
        (unsigned long)uint32_t(end.GetValue()), (unsigned long)date.GetValue(), alarm.present ? "y" : "n",
        alarm.present ? unsigned(alarm.unit) : 0u, alarm.present ? unsigned(alarm.advance) : 0u,
        repeat.present ? "y" : "n", repeat.present ? unsigned(repeat.type) : 0u,
        repeat.present ? (unsigned long)repeat.endDate.GetValue() : 0ul,
        repeat.present ? unsigned(repeat.frequency) : 0u, repeat.present ? unsigned(repeat.repeatOn) : 0u,
        repeat.present ? unsigned(repeat.startOfWeek) : 0u, unsigned(description.size()), unsigned(note.size()));
    return head + description + note + (privateMark == 1 ? "y" : "n");
}
