// The partner dialogs' rules: see the header.
#include "SyncPartnerPages.h"

#include <cstdlib>

#include "KalRows.h"
#include "KalSchema.h"

// Walks all rows of the table in one read transaction and lets IsPartnerVisible decide, so the
// list and that rule cannot drift apart.
std::vector<SyncPartnerListItem> SyncVisiblePartners(SyncPartnerManager& manager, int32_t platz, int32_t loginId)
{
    std::vector<SyncPartnerListItem> items;
    FileSet* fs = manager.GetEngine()->GetFileSet();
    KalTransaction tx(1);
    KalSelect sel(fs, KalTable::SyncPartner, nullptr);
    for (long i = 0; i < sel.Count(); ++i) {
        KalRow r = sel.Row(i);
        if (!r || r.IsNew())
            continue;
        // Only the two fields that IsPartnerVisible reads are filled. The bare numbers 1, 2, 4 and
        // 5 must match Id, Name, Platz and LoginId of PartnerField in SyncPartnerTables.cpp.
        SyncPartnerSettings p;
        p.Platz = r.Long(4);
        p.LoginId = r.Long(5);
        if (SyncPartnerManager::IsPartnerVisible(p, platz, loginId))
            items.push_back({r.Long(1), r.Text(2)});
    }
    tx.Commit();
    return items;
}

// 511 is 0x1FF: all eight direction bits plus conflict bit 0x100, so SyncConflictShown gives 0 for
// a new partner.
SyncPartnerSettings SyncNewPartner(int32_t id)
{
    SyncPartnerSettings row;
    row.Id = id;
    row.Options = SyncNewPartnerOptions;
    return row;
}

// The partner row is committed before SavePairs opens its own transaction, so an error from the
// pairs leaves the partner row stored.
String SyncFinishPartner(SyncPartnerManager& manager, const SyncPartnerSettings& row, const SyncCalendarPairs& pairs)
{
    String error = manager.SavePartner(row);
    if (error.Length())
        return error;
    return manager.SavePairs(row.Id, pairs);
}

// Pages count from 0. With seven pages, 2 to 5 offer all three buttons, and page 6 has no Next and
// makes Finish the default.
SyncWizardButtonState SyncWizardButtons(int page)
{
    if (page <= 0)
        return {0, 1, 0, 4};
    if (page == 1)
        return {1, 1, 0, 4};
    if (page >= SyncWizardPages - 1)
        return {1, 0, 1, 3};
    return {1, 1, 1, 4};
}

int SyncStorageChoices(SyncPartnerSettings& row, int isAdmin, int32_t loginId, int32_t platz,
                       std::vector<SyncStorageItem>& items)
{
    items.clear();
    int selected = -1;
    // Must come before the items are built, because the selection below reads the changed Platz.
    if (!isAdmin && row.Platz == 0 && row.LoginId == 0)
        row.Platz = platz;
    items.push_back({"Save for current workstation", 0});
    if (row.Platz > 0)
        selected = 0;
    // Tested after the workstation, so a row with both fields set shows the user item.
    if (loginId > 0) {
        items.push_back({"Save for current user", 1});
        if (row.LoginId > 0)
            selected = int(items.size()) - 1;
    }
    // Without a login this item has index 1 but still Data 2; callers have to go by Data, not by
    // the index.
    if (isAdmin) {
        items.push_back({"Save for all users and workstations", 2});
        if (row.Platz == 0 && row.LoginId == 0)
            selected = int(items.size()) - 1;
    }
    return selected;
}

void SyncStoreStorage(SyncPartnerSettings& row, int data, int32_t platz, int32_t loginId)
{
    row.Platz = data == 0 ? platz : 0;
    row.LoginId = data == 1 ? loginId : 0;
}

void SyncStoreKind(SyncPartnerSettings& row, int kind)
{
    // The comparison needs the old kind, so it precedes the assignment.
    if (row.Kind != kind)
        row.Connection.Clear();
    row.Kind = kind;
}

int SyncStoreUser(SyncPartnerSettings& row, int currentUser, const std::string& name, const std::string& password)
{
    if (currentUser) {
        row.UserChoice = 0;
        row.UserName.Clear();
        row.Password.Clear();
        return 0;
    }
    row.UserChoice = 1;
    row.UserName = name.substr(0, SyncUserTextLimit).c_str();
    row.Password = password.substr(0, SyncUserTextLimit).c_str();
    return password.empty() ? 0 : 1;
}

std::string SyncPairCellText(const std::vector<int32_t>& ids, int32_t id)
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return std::to_string(i);
    return "";
}

int32_t SyncPairCellId(const std::vector<int32_t>& ids, const std::string& text)
{
    // Nine digits at most keep atol within a 32-bit long; a sign or blank is refused too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return 0;
    size_t position = size_t(std::atol(text.c_str()));
    return position < ids.size() ? ids[position] : 0;
}

// With dataRows 3, rows 1 to 3 hold data, row 4 is the trailing row, and 0 or 5 is refused.
SyncPairEdit SyncPairCommit(int row, int dataRows, const std::string& text, const std::string& other)
{
    if (row < 1 || row > dataRows + 1)
        return SyncPairEdit::Refuse;
    if (row == dataRows + 1)
        return text.empty() ? SyncPairEdit::Take : SyncPairEdit::Extend;
    if (text.empty() && other.empty())
        return SyncPairEdit::RemoveRow;
    return SyncPairEdit::Take;
}

void SyncStoreDateRange(SyncPartnerSettings& row, int range, uint32_t start, uint32_t end)
{
    row.DateRange = range;
    row.StartDatum = range == 2 ? start : 0;
    row.EndDatum = range == 2 ? end : 0;
}

int32_t SyncStoreDirections(int32_t options, int32_t boxes)
{
    // For example, options 0x1FF with boxes 0x0F give 0x10F.
    return (options & ~int32_t(0xFF)) | (boxes & 0xFF);
}

int SyncConflictShown(int32_t options)
{
    for (int i = 5; i >= 0; --i)
        if (options & (0x100 << i))
            return i;
    return -1;
}

int32_t SyncStoreConflict(int32_t options, int32_t checked)
{
    return (options & ~int32_t(0x3F00)) | (checked & 0x3F00);
}
