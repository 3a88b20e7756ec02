// ApplicationManager: menu styling with the framework's image strip.
#include "ApplicationManager.h"

#include "FrameImages.h"

#include <map>
#include <vector>

namespace {

// Bitmaps are shared by all menu items that show the same image, so clearing an item's bitmap must
// not delete it; the destructor frees them together.
struct MenuStyle {
    std::map<int, HBITMAP> bitmaps;             // image index -> bitmap on the menu colour
    std::map<HMENU, std::vector<int>> tables;   // menu -> its pairs
    std::vector<int> lastTable;
    ~MenuStyle()
    {
        for (auto& b : bitmaps)
            DeleteObject(b.second);
    }
};

MenuStyle& Style()
{
    static MenuStyle style;
    return style;
}

HBITMAP BitmapFor(int image)
{
    if (image < 0 || image >= frameimages::kImageCount)
        return nullptr;
    auto& bitmaps = Style().bitmaps;
    auto it = bitmaps.find(image);
    if (it != bitmaps.end())
        return it->second;
    HBITMAP bitmap = frameimages::MakeBitmap(image, GetSysColor(COLOR_MENU));
    bitmaps[image] = bitmap;
    return bitmap;
}

// Ids sit at even positions and their images right after them. With {10, 7, 11, 43}, id 11 gives
// 43. The first pair wins for a repeated id, and an id without a pair gives -1.
int ImageOf(const std::vector<int>& table, UINT id)
{
    for (size_t i = 0; i + 1 < table.size(); i += 2)
        if (UINT(table[i]) == id)
            return table[i + 1];
    return -1;
}

void SetItemBitmap(HMENU menu, int position, HBITMAP bitmap)
{
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_BITMAP;
    mii.hbmpItem = bitmap;
    SetMenuItemInfoA(menu, UINT(position), TRUE, &mii);
}

void StyleItem(HMENU menu, int position, const std::vector<int>& table)
{
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, UINT(position), TRUE, &mii))
        return;
    if (mii.fType & MFT_SEPARATOR)
        return;
    // An item without a pair keeps whatever bitmap it already has.
    int image = ImageOf(table, mii.wID);
    if (image >= 0)
        SetItemBitmap(menu, position, BitmapFor(image));
}

void StyleMenu(HMENU menu, const std::vector<int>& table, int depth)
{
    if (!menu || depth > 8)
        return;
    // Each submenu gets its own entry, so SetMenuItemNewStyle can later find the pairs from the
    // submenu's handle alone.
    Style().tables[menu] = table;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        StyleItem(menu, i, table);
        if (HMENU sub = GetSubMenu(menu, i))
            StyleMenu(sub, table, depth + 1);
    }
}

void CleanMenu(HMENU menu, int depth)
{
    if (!menu || depth > 8)
        return;
    Style().tables.erase(menu);
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        SetItemBitmap(menu, i, nullptr);
        if (HMENU sub = GetSubMenu(menu, i))
            CleanMenu(sub, depth + 1);
    }
}

}   // namespace

void ApplicationManager::SetMenuNewStyle(HMENU menu, const int* pairs, int count)
{
    if (!menu || !pairs)
        return;
    std::vector<int> table;
    // A negative count means the pairs run until an id of 0: {10, 7, 0} with -1 gives one pair.
    // Otherwise exactly count pairs are read, and in both cases at most 4096.
    for (int i = 0; count < 0 ? pairs[2 * i] != 0 : i < count; ++i) {
        if (i >= 4096)
            break;
        table.push_back(pairs[2 * i]);
        table.push_back(pairs[2 * i + 1]);
    }
    Style().lastTable = table;
    StyleMenu(menu, table, 0);
}

void ApplicationManager::CleanupMenuNewStyle(HMENU menu)
{
    CleanMenu(menu, 0);
}

void ApplicationManager::CleanupMenuItemNewStyle(HMENU menu, int position)
{
    if (menu)
        SetItemBitmap(menu, position, nullptr);
}

void ApplicationManager::SetMenuItemNewStyle(HMENU menu, int position)
{
    if (!menu)
        return;
    auto it = Style().tables.find(menu);
    // A menu that was never styled, such as a popup made later, uses the pairs of the latest
    // SetMenuNewStyle call.
    StyleItem(menu, position, it != Style().tables.end() ? it->second : Style().lastTable);
}
