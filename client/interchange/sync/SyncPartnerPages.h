#pragma once
// The rules of the partner dialogs that need no window: who sees and changes a partner, what
// each wizard page writes into the partner row, the wizard's buttons by page, the pairs grid's
// cells, and what "&Finish" stores. The dialogs (win/SyncPartnerDialogs_win32.h) call these, so
// the rules are tested natively.
//
// The pages' messages (every page of the wizard, the connection pages of the kinds included):
//   KM_LOADPAGE (1802): fill the controls from the partner row;
//   KM_STOREPAGE (1801): write the controls into the partner row, with the dialog result
//     (DWLP_MSGRESULT) 1 when the wizard may leave the page and 0 when it stays;
//   for both, lParam is the partner row being edited (SyncPartnerSettings*), wParam 0.
//   KM_CHILDNOTIFY (1690): a dialog or page refreshes itself (sent to itself).
// A kind's connection page (RemoteCalendar::CreatePage) is a modeless child dialog of the
// wizard that answers these messages; the wizard moves it onto its page area and shows, loads
// and stores it like its own pages. It writes field 6 and, once connected, field 11.
#include <cstdint>
#include <string>
#include <vector>

#include "SyncPartnerManager.h"

constexpr unsigned KM_CHILDNOTIFY = 1690;
constexpr unsigned KM_STOREPAGE = 1801;
constexpr unsigned KM_LOADPAGE = 1802;

constexpr int SyncNewPartnerOptions = 511;

// ---- the partner list (dialog 185) ------------------------------------------------------------
struct SyncPartnerListItem {
    int32_t Id = 0;
    std::string Name;
};
// The partners of table 30 that the workstation key and the login see, in the order of the
// selection of all rows.
std::vector<SyncPartnerListItem> SyncVisiblePartners(SyncPartnerManager& manager, int32_t platz, int32_t loginId);

// A new partner's row: the id (GetNextId(1) of the engine), the options 511, all else empty.
SyncPartnerSettings SyncNewPartner(int32_t id);

// "&Finish": the partner row, then the pairs under the indices 0 .. n-1, the partner's rows of
// table 31 from n on deleted. "" or the error text.
String SyncFinishPartner(SyncPartnerManager& manager, const SyncPartnerSettings& row, const SyncCalendarPairs& pairs);

// ---- the wizard (dialog 187) ------------------------------------------------------------------
constexpr int SyncWizardPages = 7;
struct SyncWizardButtonState {
    int Back, Next, Finish;
    int DefaultId;   // 4 "&Next >" or 3 "&Finish"
};
SyncWizardButtonState SyncWizardButtons(int page);

// ---- page 188 (name, storage, connection kind) ------------------------------------------------
struct SyncStorageItem {
    const char* Text;
    int Data;   // 0 this workstation, 1 this user, 2 all users and workstations
};
// The storage combo's items for the row and the index to select (-1 none). A row stored for
// all becomes a row of this workstation first when the login is no administrator.
int SyncStorageChoices(SyncPartnerSettings& row, int isAdmin, int32_t loginId, int32_t platz,
                       std::vector<SyncStorageItem>& items);
// Fields 4 and 5 by the chosen item's data.
void SyncStoreStorage(SyncPartnerSettings& row, int data, int32_t platz, int32_t loginId);
// Field 3 = the kind; a change of the kind empties the connection string (field 6).
void SyncStoreKind(SyncPartnerSettings& row, int kind);

// ---- page 190 (user) --------------------------------------------------------------------------
constexpr int SyncUserTextLimit = 39;
// Fields 7 to 9: currentUser 1 for "Always use the current user" (name and password dropped).
// 1 when the password question must be asked (a password was entered).
int SyncStoreUser(SyncPartnerSettings& row, int currentUser, const std::string& name, const std::string& password);

// ---- page 191 (calendar pairs) ----------------------------------------------------------------
// A cell's text: the decimal position of the calendar id in the combo's list of ids, "" when
// it is not listed.
std::string SyncPairCellText(const std::vector<int32_t>& ids, int32_t id);
// The calendar id at the position that a cell's text names; 0 when the text names none.
int32_t SyncPairCellId(const std::vector<int32_t>& ids, const std::string& text);
// What an entered text does to the grid (notification 1913): row is the cursor row (1 the
// first data row), dataRows the rows between the header and the trailing row, other the
// text of the row's other cell.
enum class SyncPairEdit { Take, RemoveRow, Extend, Refuse };
SyncPairEdit SyncPairCommit(int row, int dataRows, const std::string& text, const std::string& other);

// ---- page 192 (date range) --------------------------------------------------------------------
// Fields 13 to 15: range 0, 1 or 2; with 2 each valid date's XDatum value (0 for none).
void SyncStoreDateRange(SyncPartnerSettings& row, int range, uint32_t start, uint32_t end);

// ---- pages 193 and 195 (options) --------------------------------------------------------------
// Page 193's boxes, in the order of their bits 0x1 .. 0x80, and page 195's radio buttons, in
// the order of their bits 0x100 .. 0x2000.
inline constexpr int SyncDirectionBoxes[8] = {1025, 1068, 1024, 1122, 1066, 1073, 1074, 1075};
inline constexpr int SyncConflictButtons[6] = {1066, 1073, 1074, 1075, 1076, 1077};
// The low eight bits replaced by the boxes' bits; the others kept.
int32_t SyncStoreDirections(int32_t options, int32_t boxes);
// The conflict button shown checked: the index (0 .. 5) of the highest conflict bit set, -1 none.
int SyncConflictShown(int32_t options);
// Bits 0x3F00 cleared, then the checked buttons' bits set.
int32_t SyncStoreConflict(int32_t options, int32_t checked);
