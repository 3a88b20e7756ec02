#pragma once
// KalChangeMask: the points in which two states of a calendar object differ, as the objects'
// Compare and the engine's change tests report them (0 = no difference).
#include <cstdint>

enum KalChangeMask : int32_t {
    KalChangeMember = 0x01,   // member number or automatic-entry source
    KalChangeNote = 0x02,
    KalChangeContent = 0x04,   // the text
    KalChangeType = 0x08,      // type and the other marks of the class (see OmbraObject.h)
    KalChangeReminder = 0x10,
    KalChangeCalendars = 0x20,   // the calendar list with its confirmation states
    KalChangeDate = 0x40,
    KalChangeTime = 0x80,
    KalChangeRecurrence = 0x100,
    KalChangeState = 0x200,   // import status
    KalChangeExternalRefs = 0x400,
    KalChangePrivate = 0x800,
    KalChangeAll = 0xFFF,
};
