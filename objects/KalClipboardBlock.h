#pragma once
// KalClipboardBlock: one calendar object on the clipboard, in the client's two private formats.
//
//   "QuOmbra-Object"   an appointment or event (the day and week views)
//   "QuOmbra-Aufgabe"  a task (the task pane and the task view)
//
// Both formats carry the same block, all integers 32-bit little-endian:
//
//   offset 0  int32 cut flag: 1 when written by Cut, 0 when written by Copy (a reader takes
//             every value other than 0 as a cut)
//   offset 4  int32 n: the length of the object's stream (GetStreamSize with 0 and 3)
//   offset 8  the object's stream (KalObjectStream.h), short form 0, version 3, n bytes
//
// The stream begins 0x10 and the object's class block id, so the byte at offset 9 names the
// class: 7, 9, 6, 10 (appointment, recurring appointment, event, recurring event) belong to
// "QuOmbra-Object", 5 and 8 (task, recurring task) to "QuOmbra-Aufgabe".
//
// Reading checks, in this order, and changes nothing when one fails:
//   KalClipboardTooShort    fewer than 8 bytes, or n below 2, or n past the end of the block
//                           (the clipboard may hand over a block larger than 8 + n, the memory
//                           manager rounds up; the bytes behind n are not looked at)
//   KalClipboardBadType     the byte at offset 9 is not a class of the format
//   KalClipboardBadStream   the stream does not read as an object of that class (version 3)
// Bytes inside n behind the object are not looked at either, as the writers never leave any.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OmbraObject.h"

enum KalClipboardFormat : int {
    KalClipboardObjectFormat = 0,    // "QuOmbra-Object"
    KalClipboardAufgabeFormat = 1,   // "QuOmbra-Aufgabe"
};

enum KalClipboardResult : int {
    KalClipboardOk = 0,
    KalClipboardTooShort = 1,
    KalClipboardBadType = 2,
    KalClipboardBadStream = 3,
};

class KalClipboardBlock {
public:
    static constexpr size_t HeadSize = 8;
    static constexpr int StreamVersion = 3;

    // The name that RegisterClipboardFormatA gets for the format.
    static const char* FormatName(KalClipboardFormat format);
    // The format that carries objects of that class (KalObjectType); -1 for none.
    static int FormatOf(int32_t kalObjectType);
    // 1 when a block of the format may hold a stream of that class block id.
    static int Accepts(KalClipboardFormat format, int blockId);

    // Writes the block of the object (cut 1 for Cut, 0 for Copy) into block, replacing its
    // content. KalClipboardBadStream (block empty) for an object too large for a stream.
    static int Encode(const OmbraObject& object, int cut, std::vector<unsigned char>& block);

    // Reads a block of the format from size bytes. On success object holds the new object and
    // *cut, when given, the cut flag; on failure object is null and *cut is unchanged.
    static int Decode(KalClipboardFormat format, const unsigned char* data, size_t size,
                      std::unique_ptr<OmbraObject>& object, int32_t* cut = nullptr);
};
