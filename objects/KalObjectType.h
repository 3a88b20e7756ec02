#pragma once
// The kind codes of calendar objects and the block ids of their stream.
//
// KalObjectType travels in the handheld packets, the client interface, the Palm conduit and
// the engine's save of an object with all its parts. The object stream itself names the class
// by the id of its first block (KalStreamBlock 5 to 10), never by a KalObjectType.
#include <cstdint>

enum KalObjectType : int32_t {
    KalObjectTermin = 1,      // appointment (OmbraTermin)
    KalObjectTerminW = 2,     // recurring appointment (OmbraTerminW)
    KalObjectAufgabe = 3,     // task (OmbraAufgabe)
    KalObjectAufgabeW = 4,    // recurring task (OmbraAufgabeW)
    KalObjectEreignis = 5,    // all-day event (OmbraEreignis)
    KalObjectEreignisW = 6,   // recurring event (OmbraEreignisW)
};

enum KalStreamBlock : uint8_t {
    KalBlockHead = 1,            // object head (common data of every object)
    KalBlockCommon = 2,          // common part inside the head
    KalBlockErinnerung = 3,      // reminder
    KalBlockWiederkehrend = 4,   // recurrence part
    KalBlockAufgabe = 5,
    KalBlockEreignis = 6,
    KalBlockTermin = 7,
    KalBlockAufgabeW = 8,
    KalBlockTerminW = 9,
    KalBlockEreignisW = 10,
};

// 1 for the codes 1 to 6, else 0.
constexpr int IsKalObjectType(int32_t value)
{
    return value >= 1 && value <= 6;
}

// 1 for the recurring kinds 2, 4 and 6.
constexpr int IsRecurringKalObjectType(int32_t value)
{
    return value == 2 || value == 4 || value == 6;
}

// The first block id of the stream of an object of that kind; 0 for an unknown kind.
constexpr int KalFirstBlockOf(int32_t type)
{
    switch (type) {
    case KalObjectTermin: return KalBlockTermin;
    case KalObjectTerminW: return KalBlockTerminW;
    case KalObjectAufgabe: return KalBlockAufgabe;
    case KalObjectAufgabeW: return KalBlockAufgabeW;
    case KalObjectEreignis: return KalBlockEreignis;
    case KalObjectEreignisW: return KalBlockEreignisW;
    default: return 0;
    }
}

// The kind whose stream begins with that block id; 0 for a block id that begins no object.
constexpr int32_t KalObjectTypeOfBlock(int blockId)
{
    switch (blockId) {
    case KalBlockTermin: return KalObjectTermin;
    case KalBlockTerminW: return KalObjectTerminW;
    case KalBlockAufgabe: return KalObjectAufgabe;
    case KalBlockAufgabeW: return KalObjectAufgabeW;
    case KalBlockEreignis: return KalObjectEreignis;
    case KalBlockEreignisW: return KalObjectEreignisW;
    default: return 0;
    }
}
