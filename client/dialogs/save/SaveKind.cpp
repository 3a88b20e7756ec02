/*
 * Holds one constant row of rights bits, string ids and switches for each object family and picks
 * the row that belongs to an object type. The rows are filled by position, so a field added to or
 * moved in SaveKind has to be added or moved at the same place in all three of them, or the ids
 * after it shift silently into the wrong fields.
 */
#include "SaveKind.h"

#include "KalObjectType.h"
#include "KalRechtMask.h"

namespace {

const SaveKind kTermin = {
    KalObjectTermin,
    KalRechtChangeTermin,
    KalRechtAskTermin,
    true,
    149,
    "Hinweis!",
    0,
    152,
    153,
    154,
    155,
    156,
    157,
    158,
    159,
    150,
    151,
    79,
    80,
    81,
    82,
    117,
    118,
    119,
    120,
    121,
    122,
    123,
    124,
    125,
    126,
    127,
    128,
    129,
    true,
};
const SaveKind kEreignis = {
    KalObjectEreignis,
    KalRechtChangeEreignis,
    KalRechtAskEreignis,
    false,
    140,
    "Hinweis!",
    0,
    143,
    144,
    145,
    146,
    0,
    0,
    147,
    148,
    141,
    142,
    87,
    88,
    89,
    90,
    104,
    105,
    106,
    107,
    108,
    109,
    110,
    111,
    112,
    113,
    114,
    115,
    116,
    false,
};
const SaveKind kAufgabe = {
    KalObjectAufgabe,
    KalRechtChangeAufgabe,
    KalRechtAskAufgabe,
    false,
    130,
    nullptr,
    131,
    134,
    135,
    136,
    137,
    0,
    0,
    138,
    139,
    132,
    133,
    83,
    84,
    85,
    86,
    91,
    92,
    93,
    94,
    95,
    96,
    97,
    98,
    99,
    100,
    101,
    102,
    103,
    false,
};

}   // namespace

// Returns a reference to a constant with static lifetime, so callers may keep it. A value outside
// the four listed cases gets the appointment row without an error.
const SaveKind& SaveKindOf(int32_t kalObjectType)
{
    switch (kalObjectType) {
    case KalObjectEreignis:
    case KalObjectEreignisW: return kEreignis;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return kAufgabe;
    default: return kTermin;
    }
}
