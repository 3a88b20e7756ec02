#pragma once
// KalImportLimits: the bounds that the iCalendar and vCalendar reader puts on a file from
// outside, so that no file makes it run out of memory or time. Each limit that is exceeded ends
// the import with its own error text (KalImportTexts.h). The defaults take every calendar file
// that a calendar program writes; a caller (the fuzz target, a test) may lower them.
#include <cstdint>

struct KalImportLimits {
    // Bytes of the whole file. A calendar of 100,000 events with notes and alarms is about
    // 50 MB; four times that is allowed.
    uint64_t maxFileBytes = 256ull * 1024 * 1024;
    // Bytes of one logical content line as read from the file, folding included. Inline
    // attachments (ATTACH;ENCODING=BASE64) are the longest lines met in practice.
    uint32_t maxLineBytes = 16u * 1024 * 1024;
    // Bytes of a property name and of a parameter name.
    uint32_t maxNameBytes = 1000;
    // Bytes of one parameter value (a parameter value is a String: at most 32767).
    uint32_t maxParameterBytes = 32000;
    // Parameters of one content line.
    uint32_t maxParameters = 100;
    // Components inside one another (VCALENDAR itself not counted): a VTIMEZONE with its
    // STANDARD part is 2 deep.
    uint32_t maxDepth = 32;
    // BEGIN lines of components in the whole file (VCALENDAR not counted; VALARM counted).
    uint32_t maxComponents = 1000000;
};
