// The property-sheet helper under Wine: the sheet's caption, tabs and missing Apply button,
// every page finding its owner, the owner's refresh suspended, a refused apply keeping the sheet
// open on the refusing page, and the results of OK and Cancel.
#include "KalDialogThunks.h"
#include "KalPropertySheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

HINSTANCE Instance()
{
    return GetModuleHandleA(nullptr);
}

constexpr int kCaption = 520, kFirstTitle = 521, kSecondTitle = 522, kIcon = 520;
constexpr int kFirstPage = 520, kSecondPage = 521;

class SheetOwner {
public:
    int suspended = 0;
    int suspendedInSheet = -1;
    std::vector<HWND> pages;
    std::vector<int> applied;   // the template of each page that took an apply
    bool refuseSecond = false;

    void SuspendRefresh() { ++suspended; }
    void ResumeRefresh() { --suspended; }

    INT_PTR FirstPage(HWND page, UINT message, WPARAM, LPARAM lParam)
    {
        return Handle(page, message, lParam, kFirstPage);
    }
    INT_PTR SecondPage(HWND page, UINT message, WPARAM, LPARAM lParam)
    {
        return Handle(page, message, lParam, kSecondPage);
    }

private:
    INT_PTR Handle(HWND page, UINT message, LPARAM lParam, int templateId)
    {
        if (message == WM_INITDIALOG) {
            EXPECT_EQ(GetDialogOwner(page), this);
            pages.push_back(page);
            suspendedInSheet = suspended;
            return TRUE;
        }
        if (message != WM_NOTIFY)
            return FALSE;
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UINT(PSN_KILLACTIVE))
            return AllowLeavingPage(page);
        if (header->code == UINT(PSN_APPLY)) {
            if (templateId == kSecondPage && refuseSecond)
                return RefuseApply(page);
            applied.push_back(templateId);
            return AnswerSheet(page, PSNRET_NOERROR);
        }
        return FALSE;
    }
};

const KalSheetPage kPages[] = {
    {kFirstPage, kIcon, kFirstTitle, &KalPageThunk<SheetOwner, &SheetOwner::FirstPage>},
    {kSecondPage, 0, kSecondTitle, &KalPageThunk<SheetOwner, &SheetOwner::SecondPage>},
};

// Runs the steps on the sheet of that caption from a thread timer while the sheet's loop runs,
// one step a tick: a button pressed by message takes effect when the sheet's loop gets to it.
std::vector<std::function<void(HWND)>> g_steps;
size_t g_next = 0;
VOID CALLBACK ActOnSheet(HWND, UINT, UINT_PTR, DWORD)
{
    HWND sheet = FindWindowA(nullptr, "Sheet under test");
    if (!sheet || !IsWindowVisible(sheet) || g_next >= g_steps.size())
        return;
    g_steps[g_next++](sheet);
}

INT_PTR RunSheet(SheetOwner& owner, std::vector<std::function<void(HWND)>> steps)
{
    g_steps = std::move(steps);
    g_next = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &ActOnSheet);
    KalSheetHeader header;
    header.captionId = kCaption;
    header.iconId = kIcon;
    INT_PTR result = RunOwnedPropertySheet(owner, Instance(), nullptr, header, kPages, 2);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_next, g_steps.size()) << "the sheet closed before its last step";
    g_steps.clear();
    return result;
}

std::string TabText(HWND sheet, int index)
{
    char text[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMA, WPARAM(index), LPARAM(&item));
    return text;
}

TEST(KalPropertySheet, ShowsTitlesWithoutApplyAndRefusedApplyStaysOnThePage)
{
    SheetOwner owner;
    owner.refuseSecond = true;
    bool stayedOpen = false, onSecondPage = false;
    std::string firstTab, secondTab;
    bool applyShown = true;
    INT_PTR result =
        RunSheet(owner, {
                            [&](HWND sheet) {
                                firstTab = TabText(sheet, 0);
                                secondTab = TabText(sheet, 1);
                                HWND apply = GetDlgItem(sheet, 0x3021);
                                applyShown = apply && IsWindowVisible(apply);
                                PropSheet_SetCurSel(sheet, nullptr, 1);
                                PropSheet_SetCurSel(sheet, nullptr, 0);
                                PropSheet_PressButton(sheet, PSBTN_OK);   // the second page refuses: nothing closes
                            },
                            [&](HWND sheet) {
                                stayedOpen = IsWindow(sheet) && IsWindowVisible(sheet);
                                onSecondPage =
                                    owner.pages.size() == 2 && PropSheet_GetCurrentPageHwnd(sheet) == owner.pages[1];
                                owner.refuseSecond = false;
                                PropSheet_PressButton(sheet, PSBTN_OK);
                            },
                        });
    EXPECT_GT(result, 0);
    EXPECT_EQ(firstTab, "First");
    EXPECT_EQ(secondTab, "Second");
    EXPECT_FALSE(applyShown);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(onSecondPage);
    EXPECT_EQ(owner.suspendedInSheet, 1);
    EXPECT_EQ(owner.suspended, 0);
    // The first apply reached the first page, the second reached both.
    EXPECT_EQ(owner.applied, (std::vector<int>{kFirstPage, kFirstPage, kSecondPage}));
}

TEST(KalPropertySheet, CancelAnswersZeroAndAPageNeverShownIsNeverMade)
{
    SheetOwner owner;
    INT_PTR result = RunSheet(owner, {[](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(owner.pages.size(), 1u);
    EXPECT_TRUE(owner.applied.empty());
    EXPECT_EQ(owner.suspended, 0);
}

TEST(KalPropertySheet, NoPagesIsRefused)
{
    EXPECT_EQ(ShowKalPropertySheet(Instance(), nullptr, KalSheetHeader{}, nullptr, 0, 0), -1);
}

}   // namespace
