#pragma once
// KalDaySymbols: which symbols stand before an event's or an appointment's text in the day view
// (and the week view and the day printout), in their fixed order: confirmation, member,
// reminder, recurrence, note, type (2 to 5), private. Portable (the drawing is the caller's).
//
// Each symbol is a bitmap resource with its mask, 8 pixels square (small) or 16 (large). The
// confirmation symbol follows the object's confirmation state in the given calendar
// (GetAskBitmapIds); member, recurrence and note have their own bitmaps in a selected event row.
#include <cstdint>
#include <vector>

class OmbraObject;

struct KalSymbolFlags {
    int32_t showAsk = 1, showMnr = 1, showAlarm = 1, showWied = 1, showNotiz = 1, showPrivat = 1;
};

struct KalSymbol {
    int bitmap = 0;
    int mask = 0;
};

// The symbol size for a row height: 8 below 18 pixels, else 16.
inline int KalSymbolSize(int rowHeight)
{
    return rowHeight < 18 ? 8 : 16;
}

std::vector<KalSymbol> KalObjectSymbols(const OmbraObject& object, int type, int32_t kalId, const KalSymbolFlags& flags,
                                        bool large, bool selectedRow);
