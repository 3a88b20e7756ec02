#pragma once
// What the users dialog (136), the rights-schema dialog (200) and the user table (201) keep in
// their calendar window while one of them is open (KalWindow::UserDialogs). Win32 only.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "OmbraLogin.h"
#include "SysGrid.h"
#include "SysGridControl.h"
#include "UserTableRows.h"

struct KalUserDialogState {
    // Users dialog: the login shown, its rights mark, the calendar whose rights the boxes show.
    std::unique_ptr<OmbraLogin> EditLogin;
    int LoginRightsChanged = 0;
    int32_t RightsKalId = 0;
    // Rights-schema dialog: the schema shown, its mark, the calendar whose rights are shown.
    std::unique_ptr<OmbraLogin> EditSchema;
    int SchemaChanged = 0;
    int32_t SchemaKalId = 0;
    // User table: the grid, its two list cells with their control numbers and the item data
    // of their entries, the resizing margins and the minimum-size guard. The grid belongs to
    // its window and the list cells to the grid (SysGrid.h): these only point at them while
    // the table is open.
    SysGrid* UserGrid = nullptr;
    SysGridControlCombo* UserKalCombo = nullptr;
    SysGridControlCombo* UserSchemaCombo = nullptr;
    int kalComboNumber = 0, schemaComboNumber = 0;
    UserTableLists lists;
    int okLeft = 0, okBottom = 0, placeTop = 0, placeBottom = 0, minWidth = 0, minHeight = 0;
    int inMinMaxQuery = 0;
};
