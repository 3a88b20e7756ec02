#pragma once
// The data of a file hand-over between clients (WM_COPYDATA with dwData 666): the name of a
// file to import with its terminating zero. Portable.
//
// A receiver takes a hand-over only when it is sound: dwData 666, a data pointer, a length of
// 2 to kMaxHandOverBytes bytes, the last byte 0 and no 0 before it (a name of at least one
// character). Anything else is refused without reading beyond the given length.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uintptr_t IMPORT_FILE_COPYDATA = 666;
// The longest name the receiver takes, terminating zero included (the longest path Windows
// knows, 32767 characters, and its zero).
constexpr size_t kMaxHandOverBytes = 32768;

enum class HandOverCheck {
    Accepted = 0,
    WrongKind,       // dwData is not 666
    NoData,          // null pointer or empty
    TooLong,         // longer than kMaxHandOverBytes
    NotTerminated,   // the last byte is not 0
    EmbeddedZero,    // a 0 before the last byte (or an empty name)
    WrongSender,     // not a "QuillaMain" window of the same user (checked by the Windows receiver)
};

// Checks the data of a hand-over; on Accepted, name holds the file name.
HandOverCheck CheckHandOverData(uintptr_t kind, const void* data, size_t length, std::string& name);
