#include "KalDaySymbols.h"

#include "KalObjectBitmaps.h"
#include "OmbraObject.h"

std::vector<KalSymbol> KalObjectSymbols(const OmbraObject& object, int type, int32_t kalId, const KalSymbolFlags& flags,
                                        bool large, bool selectedRow)
{
    std::vector<KalSymbol> symbols;
    auto add = [&symbols](int bitmap, int mask) { symbols.push_back({bitmap, mask}); };
    if (flags.showAsk && object.GetIdList().HasAnyAsk(-1)) {
        int bitmap = 0, mask = 0;
        GetAskBitmapIds(&object, kalId, large ? 1 : 0, &bitmap, &mask);
        add(bitmap, mask);
    }
    if (flags.showMnr && object.GetMnr() > 0) {
        if (selectedRow)
            large ? add(142, 115) : add(143, 135);
        else
            large ? add(114, 115) : add(134, 135);
    }
    if (flags.showAlarm && object.GetErinnerung().GetValid())
        large ? add(116, 117) : add(128, 129);
    if (flags.showWied && object.IsWiederkehrend()) {
        if (selectedRow)
            large ? add(148, 127) : add(151, 138);
        else
            large ? add(126, 127) : add(139, 138);
    }
    if (flags.showNotiz && object.HasNotiz()) {
        if (selectedRow)
            large ? add(149, 145) : add(150, 146);
        else
            large ? add(144, 145) : add(147, 146);
    }
    static const KalSymbol smallTypes[4] = {{132, 133}, {137, 136}, {130, 131}, {124, 141}};
    static const KalSymbol largeTypes[4] = {{118, 119}, {121, 120}, {123, 122}, {140, 125}};
    if (type >= 2 && type <= 5)
        symbols.push_back(large ? largeTypes[type - 2] : smallTypes[type - 2]);
    if (flags.showPrivat && object.GetPrivate())
        large ? add(199, 200) : add(201, 202);
    return symbols;
}
