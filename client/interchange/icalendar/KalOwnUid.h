#pragma once
// The UIDs that this installation writes for its own objects, and their reading.
//
// Form, without separators other than the letters: "T", the object id in decimal, "K", the
// calendar id in decimal, "P", the unique id of the installation's calendar data, and the
// 14-character suffix KalImportOwnUidSuffix. The writer of the system's iCalendar files
// (KalExportVCal, its KalExportUid.h) appends the same text as its OwnUidSuffix; the tests
// check that the two agree.
//
// SplitOwnUid looks at a UID as the import does:
//   - `suffixed`: the UID ends with KalImportOwnUidSuffix and holds a "P" (the first "P" counts);
//   - afterP: the text behind that first "P" (empty when there is none);
//   - objectId: the digits after a leading "T" (0 when the UID does not start with "T");
//   - kalId: the digits after a "K" that directly follows those digits (else 0);
//   - kNumber: the digits after the first "K" of the UID (0 when none).
// Numbers too large for 32 bits count as 0: they name no object of this system.
#include <cstdint>
#include <string>

inline constexpr char KalImportOwnUidSuffix[] = "@tidora.object";
static_assert(sizeof(KalImportOwnUidSuffix) == 15, "the suffix has 14 characters");

struct OwnUidParts {
    int suffixed = 0;
    std::string afterP;
    int32_t objectId = 0;
    int32_t kalId = 0;
    int32_t kNumber = 0;
};

OwnUidParts SplitOwnUid(const char* uid);

// 1 when the text behind the UID's first "P" is exactly uniqueId followed by the suffix.
int NamesInstallation(const OwnUidParts& parts, const char* uniqueId);
