/*
 * Checks a received name in an order in which each test relies on those before it: the length is
 * known to be 1 to 32768 before the last byte is read.
 */
#include "FileHandOverData.h"

#include <cstring>

HandOverCheck CheckHandOverData(uintptr_t kind, const void* data, size_t length, std::string& name)
{
    name.clear();
    if (kind != IMPORT_FILE_COPYDATA)
        return HandOverCheck::WrongKind;
    if (!data || length == 0)
        return HandOverCheck::NoData;
    if (length > kMaxHandOverBytes)
        return HandOverCheck::TooLong;
    const char* bytes = static_cast<const char*>(data);
    if (bytes[length - 1] != 0)
        return HandOverCheck::NotTerminated;
    // The first zero must be the last byte. The four bytes a, 0, b, 0 have it at index 1 instead
    // of 3 and are refused; a lone zero passes that test and fails on length < 2.
    const void* zero = std::memchr(bytes, 0, length);
    if (static_cast<const char*>(zero) != bytes + length - 1 || length < 2)
        return HandOverCheck::EmbeddedZero;
    name.assign(bytes, length - 1);
    return HandOverCheck::Accepted;
}
