#pragma once
// KalRechtMask: a login's rights on one calendar (LoginRightsTable field 3), 13 bits.
#include <cstdint>

#include "KalObjectType.h"

enum KalRechtMask : int32_t {
    KalRechtViewTermin = 0x1,
    KalRechtViewEreignis = 0x2,
    KalRechtViewAufgabe = 0x4,
    KalRechtChangeTermin = 0x8,
    KalRechtChangeEreignis = 0x10,
    KalRechtChangeAufgabe = 0x20,
    KalRechtAskTermin = 0x40,   // enter with a confirmation mark
    KalRechtAskEreignis = 0x80,
    KalRechtAskAufgabe = 0x100,
    KalRechtViewEmptyTermin = 0x200,   // see that an appointment is there, without its details
    KalRechtPrivateTermin = 0x400,
    KalRechtPrivateEreignis = 0x800,
    KalRechtPrivateAufgabe = 0x1000,
    KalRechtAll = 0x1FFF,
};

// The rights word of a login (OmbraLogin::GetRechte): bit 0 allows the web access.
enum KalLoginRecht : int32_t { KalLoginRechtWeb = 0x1 };

// The bits of one object family (by KalObjectType, recurring or not).
struct KalRechtBits {
    int32_t view = 0;
    int32_t change = 0;
    int32_t ask = 0;
    int32_t priv = 0;

    static KalRechtBits Of(int32_t kalObjectType)
    {
        switch (kalObjectType) {
        case KalObjectTermin:
        case KalObjectTerminW:
            return {KalRechtViewTermin, KalRechtChangeTermin, KalRechtAskTermin, KalRechtPrivateTermin};
        case KalObjectEreignis:
        case KalObjectEreignisW:
            return {KalRechtViewEreignis, KalRechtChangeEreignis, KalRechtAskEreignis, KalRechtPrivateEreignis};
        case KalObjectAufgabe:
        case KalObjectAufgabeW:
            return {KalRechtViewAufgabe, KalRechtChangeAufgabe, KalRechtAskAufgabe, KalRechtPrivateAufgabe};
        default: return {};
        }
    }
};
