// The UIDs of this installation's own objects (see KalOwnUid.h).
#include "KalOwnUid.h"

#include <cstring>

namespace {

constexpr size_t kSuffixLength = sizeof(KalImportOwnUidSuffix) - 1;

// The digits at p as a number (0 when there are none or they exceed 32 bits); p moves past them.
int32_t ReadId(const char*& p)
{
    int64_t value = 0;
    int tooLarge = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Resetting to 0 here keeps the next multiplication within 64 bits, while the loop still
        // carries p past every digit.
        if (value > INT32_MAX) {
            tooLarge = 1;
            value = 0;
        }
        ++p;
    }
    return tooLarge ? 0 : static_cast<int32_t>(value);
}

}   // namespace

OwnUidParts SplitOwnUid(const char* uid)
{
    OwnUidParts parts;
    if (!uid)
        return parts;
    const size_t length = std::strlen(uid);
    const char* p = std::strchr(uid, 'P');
    if (p)
        parts.afterP.assign(p + 1);
    parts.suffixed = p && length >= kSuffixLength &&
                     std::memcmp(uid + length - kSuffixLength, KalImportOwnUidSuffix, kSuffixLength) == 0;
    if (uid[0] == 'T') {
        const char* q = uid + 1;
        parts.objectId = ReadId(q);
        if (*q == 'K') {
            ++q;
            parts.kalId = ReadId(q);
        }
    }
    // Searched from the start, whatever precedes it: "T5xK7" has kalId 0 but kNumber 7.
    if (const char* k = std::strchr(uid, 'K')) {
        ++k;
        parts.kNumber = ReadId(k);
    }
    return parts;
}

int NamesInstallation(const OwnUidParts& parts, const char* uniqueId)
{
    const size_t idLength = uniqueId ? std::strlen(uniqueId) : 0;
    // The size is compared first because compare throws when idLength lies beyond the end of
    // afterP.
    return parts.afterP.size() == idLength + kSuffixLength &&
           (idLength == 0 || parts.afterP.compare(0, idLength, uniqueId) == 0) &&
           parts.afterP.compare(idLength, kSuffixLength, KalImportOwnUidSuffix) == 0;
}
