#pragma once
// PalmSyncContext: what one pass of the synchronisation works with: the calendar engine (logged
// in), the synchronised calendar, the handheld's partner id, the private filter, the open
// handheld database, the records read in this pass, a read buffer for reads by id, and the run
// flag ok, which every failed write to or delete on the handheld clears (the passes then stop
// after the current record or object).
#include "PalmRecordList.h"
#include "PalmSyncTypes.h"

#include <cstdint>
#include <vector>

class OmbraKalender;

// The rows of the handheld pass's decision tables (PalmRecordSync.h); 0 for a record left out.
enum PalmSyncRow : int {
    PalmRowNone = 0,
    PalmRowD1 = 1,
    PalmRowD2,
    PalmRowD3,
    PalmRowD4,
    PalmRowA1 = 11,
    PalmRowA2,
    PalmRowA3,
    PalmRowA4,
    PalmRowA5,
    PalmRowA6,
    PalmRowA7,
    PalmRowA8,
    PalmRowM1 = 21,
    PalmRowM2,
    PalmRowM3,
    PalmRowM4,
    PalmRowM5,
    PalmRowM6,
    PalmRowM7,
    PalmRowM8,
    PalmRowM9,
    PalmRowM10,
    PalmRowM11,
    PalmRowM12,
    PalmRowM13,
    PalmRowM14,
};

struct PalmSyncContext {
    PalmSyncContext(OmbraKalender& e, int32_t kal, uint32_t partner, bool skip)
        : engine(e), kalId(kal), partnerId(partner), skipPrivate(skip)
    {
    }

    OmbraKalender& engine;
    int32_t kalId;
    uint32_t partnerId;
    bool skipPrivate;
    PalmDbHandle db = 0;
    const PalmRecordList* records = nullptr;
    std::vector<uint8_t> readBuffer = std::vector<uint8_t>(PalmMaxRecordSize);
    bool ok = true;
    PalmSyncRow lastRow = PalmRowNone;   // the row the last record of the handheld pass took
};
