#pragma once
// The user table (dialog 201) apart from its grid: the rows' checks at OK, the list cells'
// check, and the store of every row. Portable.
//
// Checks at OK, over every row that is not marked "Delete?", in row order: the name without
// its outer blanks is not empty (UserText::TableNoName), it differs from the names of the
// later rows (UserText::TableNameTwice, reported on the first of the two), both password
// cells are equal (UserText::TablePasswordsDiffer), a typed password keeps to the limit
// (UserText::PasswordTooLong) and a new login has one (UserText::NewLoginNeedsPassword); then
// at least one administrator must remain (UserText::NoAdministrator, on the first row kept).
// Passwords are taken as typed, blanks included; an empty password cell keeps the password.
//
// The store runs in one transaction: every row is stored, or, when one fails, none.
#include <cstdint>
#include <string>
#include <vector>

#include "OmbraKalender.h"

// Grid columns of the user table.
namespace UserColumn {
enum : int { Delete = 1, Name = 2, Password = 3, Confirm = 4, DefaultKal = 5, Admin = 6, Web = 7, Schema = 8, Id = 9 };
}

// One login row of the table, as its cells read (list cells as their text: an index).
struct UserTableRow {
    bool remove = false;
    std::string name, password, confirm;
    std::string kalCell = "0", schemaCell = "0";
    bool admin = false, web = false;
    int32_t id = 0;   // 0: a new login
};

// A refusal: the string id (0 none), the row's index in the rows given and the grid column
// of the cell the cursor goes to. A table of no rows (or only rows marked for deletion) is
// refused for want of an administrator at row 0, the grid's first line.
struct UserTableProblem {
    int text = 0;
    size_t row = 0;
    int column = 0;
};

UserTableProblem CheckUserTableRows(const std::vector<UserTableRow>& rows);

// May the text go into a list cell of a list with that many entries: only the digits 0 to 9
// (the empty text reads 0) whose value indexes an entry.
bool ListCellAccepts(const char* text, int entries);
// The entry a list cell's text indexes, or -1 when it indexes none.
int ListCellIndex(const std::string& text, int entries);

// The lists behind the list cells: item data of each entry, entry 0 the empty one (0).
struct UserTableLists {
    std::vector<int32_t> kalIds{0};
    std::vector<int32_t> schemaIds{0};
};

// Stores every row (deletes, changes, new logins) in one transaction: 0, or the error of the
// first row that failed (slot set; nothing stored).
int StoreUserTableRows(OmbraKalender& engine, const std::vector<UserTableRow>& rows, const UserTableLists& lists);
