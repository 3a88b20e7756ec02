#pragma once
// BrowseWin: the table browse window (class "TBSCMBrowse", title "Browse-Window"): every
// record of a table, or the rows of a selection, in the framework's grid, with a "Refresh"
// button. The data side is TableBrowseModel over the BrowseRecords that the program lends;
// this class is the window around it.
//
// Made by the exports browsewindow and browsewindowmouse; a window made with a positive
// notify message is a chooser: choosing a row (a double click) sends that message to the
// notify window (wParam the grid window, lParam the notify parameter) and closes the window.
// While the window is open the library keeps itself loaded (MemVerwalt slot 2); the object
// deletes itself when its window goes.
#include "TabscopeModule.h"
#include "TableBrowseModel.h"

#include <windows.h>

#include <memory>

class Select;
class SysGrid;
class SysGridBrowseGrid;

class TABSCOPE_API BrowseWin {
public:
    // Opens the window; null when the program lends no records or the window cannot be made.
    static BrowseWin* Open(HWND notify, long fileset, Select* selection, long table, long message, long param);

    ~BrowseWin();
    BrowseWin(const BrowseWin&) = delete;
    BrowseWin& operator=(const BrowseWin&) = delete;

    HWND GetWindow() const { return m_window; }
    HWND GetGridWindow() const { return m_gridWindow; }
    HWND GetRefreshButton() const { return m_refresh; }
    const TableBrowseModel& Model() const { return *m_model; }

    static LRESULT CALLBACK BW_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int isregistered;

private:
    BrowseWin(HWND notify, BrowseRecords* records, long message, long param);
    LRESULT BW_procInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Fill();

    SysGrid* m_grid = nullptr;
    HWND m_window = nullptr;
    HWND m_gridWindow = nullptr;
    HWND m_refresh = nullptr;
    std::unique_ptr<BrowseRecords> m_records;
    std::unique_ptr<SysGridBrowseGrid> m_gridAccess;
    std::unique_ptr<TableBrowseModel> m_model;
    long m_notifyMessage;
    long m_notifyParam;
    HWND m_notify;
    bool m_libraryHeld = false;
};
