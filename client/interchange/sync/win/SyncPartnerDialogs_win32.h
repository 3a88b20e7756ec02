#pragma once
// The synchronisation partners' dialogs (templates in SyncPartnerDialogs.rc), over a
// SyncPartnerManager; their rules are those of SyncPartnerPages.h. Win32 only.
//
//   185 "Synchronize with other Tidora": the partners the workstation and login see
//       (list 1034, several may be selected); "&Synchronize" runs the selected partners in
//       list order into one warnings text and stops at the first error (shown in a "Note"
//       box); without an error the warnings, when there are any, show in dialog 143, owned by
//       the main window. "&Properties" (exactly one selected) and "&New" open the wizard;
//       "&Delete" deletes the selected partners with their pairs without asking. Changing or
//       deleting a partner stored for all users and workstations needs an administrator
//       ("You have no rights to modify these settings!").
//   187 "Define Synchronization with other Tidora": seven pages on the area of the hidden
//       static 1042: 188, the chosen kind's connection page (RemoteCalendar::CreatePage,
//       made again by each store of page 188), 190, 191, 192, 193, 195. Next and Back store
//       the page first and stay when it answers 0; "&Finish" stores the page, then the
//       partner row and its pairs (SyncFinishPartner; a failure is shown and the wizard stays);
//       "&Cancel" writes nothing. Closing the wizard closes the kinds' connections.
//   189, 197: the connection pages of the database-server and file-share kinds
//       (ServerCalendarPage.h), made by the page maker this class installs.
//
// Every dialog and page keeps this object (or, for the connection pages, its kind) as its
// owner in the window's extra bytes (KalDialogThunks.h).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SyncPartnerPages.h"

class SysGrid;
class SysGridControlCombo;

class SyncPartnerDialogs {
public:
    static constexpr int ListDialog = 185;
    static constexpr int WarningsDialog = 143;
    static constexpr int WizardDialog = 187;
    static constexpr int PageDialogs[SyncWizardPages] = {188, 0, 190, 191, 192, 193, 195};

    // platz: the workstation key (workstation number plus one); owner: the main window.
    SyncPartnerDialogs(SyncPartnerManager& manager, HINSTANCE instance, int32_t platz, HWND owner);
    ~SyncPartnerDialogs();
    SyncPartnerDialogs(const SyncPartnerDialogs&) = delete;
    SyncPartnerDialogs& operator=(const SyncPartnerDialogs&) = delete;

    // Dialog 185, modal, owned by the owner window; returns when it ends.
    INT_PTR ShowPartnerDlg();

    // Installs the page maker of the connection pages 189 and 197 (again is no error).
    static void InstallConnectionPages();

    // What the dialogs show at the moment (for tests).
    HWND GetListWindow() const { return m_list; }
    HWND GetWizardWindow() const { return m_wizard; }
    HWND GetPage(int index) const { return index >= 0 && index < SyncWizardPages ? m_pages[index] : nullptr; }
    int GetCurrentPage() const { return m_current; }
    SysGrid* GetPairsGrid() const { return m_grid; }
    const SyncPartnerSettings& GetPartnerRow() const { return m_row; }
    const String& GetWarnings() const { return m_warnings; }

    INT_PTR ListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR WarningsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR WizardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR NamePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR UserPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR PairsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DatePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DirectionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ConflictPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

private:
    int32_t LoginId() const;
    int IsAdmin() const;
    void FillList(HWND dialog);
    std::vector<int32_t> SelectedIds(HWND dialog) const;
    void Synchronize(HWND dialog);
    void Properties(HWND dialog);
    void NewPartner(HWND dialog);
    void DeletePartners(HWND dialog);
    INT_PTR RunWizard(HWND owner);
    int Note(HWND window, const char* text, UINT icon) const;

    void RefreshWizard();
    int StorePage();
    void PlacePage(HWND page);
    void Finish();

    void MakePairsGrid(HWND page);
    void RefreshPairsPage(HWND page);
    void AddPairRow(int row, const std::string& local, const std::string& remote);

    SyncPartnerManager& m_manager;
    HINSTANCE m_instance;
    int32_t m_platz;
    HWND m_owner;
    HWND m_list = nullptr;
    HWND m_wizard = nullptr;
    HWND m_pages[SyncWizardPages] = {};
    int m_current = 0;
    RemoteCalendar* m_chosen = nullptr;
    SysGrid* m_grid = nullptr;
    SysGridControlCombo* m_localCombo = nullptr;
    SysGridControlCombo* m_remoteCombo = nullptr;
    int m_localControl = 0, m_remoteControl = 0;
    std::vector<int32_t> m_localIds, m_remoteIds;
    String m_warnings;
    SyncPartnerSettings m_row;
    SyncCalendarPairs m_pairs;
};

class KalWindow;
struct KalWindowOpeners;

// The calendar window's command IDM_SYNC_INSTALLATION: a manager over the window's engine with
// its connection kinds (database server, file share, internet), the password typed at this
// session's login for "use the current user", dialog 185 owned by the main window. Installed
// as the openers' syncInstallation.
void InstallSyncPartners(KalWindowOpeners& openers);
void ShowSyncPartners(KalWindow& window);
