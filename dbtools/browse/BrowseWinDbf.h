#pragma once
// BrowseWinDbf: the dBASE browse window (class "TBSCMBrowseDbf", the path as title) over a
// dBASE III file, laid out as the table browse window without its "Refresh" button. The data
// side is DbfBrowseModel; this class is the window around it. Made by browsedbfwindow; a file
// that does not open shows no window (the export answers null). The object deletes itself
// when its window goes, closing the file.
#include "DbfBrowseModel.h"
#include "TabscopeModule.h"

#include <windows.h>

#include <memory>
#include <string>

class SysGrid;
class SysGridBrowseGrid;

class TABSCOPE_API BrowseWinDbf {
public:
    static BrowseWinDbf* Open(const char* path);

    ~BrowseWinDbf();
    BrowseWinDbf(const BrowseWinDbf&) = delete;
    BrowseWinDbf& operator=(const BrowseWinDbf&) = delete;

    HWND GetWindow() const { return m_window; }
    HWND GetGridWindow() const { return m_gridWindow; }
    const DbfBrowseModel& Model() const { return *m_model; }

    static LRESULT CALLBACK BW_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int isregistered;

private:
    BrowseWinDbf();
    LRESULT BW_procInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    SysGrid* m_grid = nullptr;
    HWND m_window = nullptr;
    HWND m_gridWindow = nullptr;
    std::unique_ptr<SysGridBrowseGrid> m_gridAccess;
    std::unique_ptr<DbfBrowseModel> m_model;
    GridModelBrowseGrid m_pending;   // the grid until the window exists
    bool m_libraryHeld = false;
};
