/*
 * Checks the rows of the user table and then stores them as logins. CheckUserTableRows reports the
 * first problem with its row and column, and an empty problem when there is none;
 * StoreUserTableRows does not repeat those checks, so it should run only on rows that passed.
 * Cells for calendar and schema hold an index as text, which ListCellIndex turns into a position
 * in the lists.
 */
#include "UserTableRows.h"

#include "FileManager.h"
#include "KalRows.h"
#include "LoginAdministration.h"
#include "OmbraLogin.h"
#include "UserDialogTexts.h"

namespace {

std::string WithoutOuterBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

UserTableProblem CheckRow(const std::vector<UserTableRow>& rows, size_t i)
{
    const UserTableRow& row = rows[i];
    const std::string name = WithoutOuterBlanks(row.name);
    if (name.empty())
        return {UserText::TableNoName, i, UserColumn::Name};
    // Looking at later rows is enough, since a clash with an earlier row was reported there. Names
    // are compared without outer blanks but with case; rows marked for removal free their name.
    for (size_t later = i + 1; later < rows.size(); ++later)
        if (!rows[later].remove && WithoutOuterBlanks(rows[later].name) == name)
            return {UserText::TableNameTwice, i, UserColumn::Name};
    if (row.password != row.confirm)
        return {UserText::TablePasswordsDiffer, i, UserColumn::Password};
    if (CheckTypedPassword(row.password))
        return {UserText::PasswordTooLong, i, UserColumn::Password};
    // Id 0 marks a new login. For an existing one an empty password means no change.
    if (row.id == 0 && row.password.empty())
        return {UserText::NewLoginNeedsPassword, i, UserColumn::Password};
    return {};
}

}   // namespace

UserTableProblem CheckUserTableRows(const std::vector<UserTableRow>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].remove)
            continue;
        UserTableProblem problem = CheckRow(rows, i);
        if (problem.text)
            return problem;
    }
    for (const UserTableRow& row : rows)
        if (!row.remove && row.admin)
            return {};
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].remove)
            return {UserText::NoAdministrator, i, UserColumn::Admin};
    // Reached when every row is marked for removal or there are no rows, so row 0 need not exist.
    return {UserText::NoAdministrator, 0, UserColumn::Delete};
}

int ListCellIndex(const std::string& text, int entries)
{
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        // Tested after each digit, so long input cannot overflow: "12" with 10 entries fails at
        // 12. Empty text gives 0 if there is an entry.
        if (value >= entries)
            return -1;
    }
    return value < entries ? int(value) : -1;
}

bool ListCellAccepts(const char* text, int entries)
{
    return ListCellIndex(text ? text : "", entries) >= 0;
}

int StoreUserTableRows(OmbraKalender& engine, const std::vector<UserTableRow>& rows, const UserTableLists& lists)
{
    FileSet* fs = engine.GetFileSet();
    // All rows share one transaction; every error return below leaves before Commit.
    KalTransaction tx(0);
    if (tx.Begun() != 0)
        return tx.Begun();
    for (const UserTableRow& row : rows) {
        if (row.remove) {
            // A new row removed again was never stored, so there is nothing to delete.
            if (row.id <= 0)
                continue;
            OmbraLogin login(fs, row.id);
            if (int rc = login.DeleteDB(fs))
                return rc;
            continue;
        }
        const int32_t id = row.id > 0 ? row.id : engine.GetNextId(1);
        if (id <= 0)
            return KalFail(FileManagerError::InvalidArgument, "no new login id");
        OmbraLogin login(fs, id);
        login.SetName(WithoutOuterBlanks(row.name).c_str());
        if (!row.password.empty()) {
            if (int rc = login.SetPassWort(row.password.c_str()))
                return rc;
        }
        const int kal = ListCellIndex(row.kalCell, int(lists.kalIds.size()));
        // Entry 0 stands for no calendar; an unreadable cell (-1) is treated alike. The schema
        // below follows the same rule.
        login.SetDefaultKal(kal > 0 ? lists.kalIds[kal] : 0);
        login.SetAdmin(row.admin ? 1 : 0);
        login.SetRechte(WithWebAccess(login.GetRechte(), row.web));
        const int schema = ListCellIndex(row.schemaCell, int(lists.schemaIds.size()));
        if (schema > 0)
            login.UseRightSchema(OmbraLogin(fs, lists.schemaIds[schema], 1));
        if (int rc = login.Save(fs))
            return rc;
    }
    return tx.Commit();
}
