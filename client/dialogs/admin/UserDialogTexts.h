#pragma once
// The texts of the users dialog (136), the rights-schema dialog (200), the user table (201)
// and the display properties sheet, by string id. Portable.
namespace UserText {
enum : int {
    MinutesFirst = 214,   // 214 .. 223: "5 minutes" .. "4 hours"
    SaveChanges = 297,
    Question = 298,
    NameTaken = 299,
    NameTakenCaption = 300,
    NoAdministrator = 301,
    NoAdministratorCaption = 302,
    PasswordsDiffer = 303,
    PasswordsDifferCaption = 304,
    AdministratorRights = 305,
    AdministratorRightsCaption = 306,
    LastAdministrator = 307,
    LastAdministratorCaption = 308,
    DayPage = 342,   // 342 .. 346: string resources (KalUserDialogs.rc), not in this table
    WeekPage = 343,
    TaskPage = 344,
    CalendarPage = 345,
    DisplayProperties = 346,
    SchemaDefaultCalendar = 745,
    TableDelete = 747,   // 747 .. 753 the user table's column titles 1, 2, 3, 5, 6, 7, 8
    TableConfirmPassword = 754,
    TableNoName = 755,
    TableNameTwice = 756,
    TablePasswordsDiffer = 757,
    TableNote = 179,
    // Texts of our own.
    PasswordTooLong = 3110,   // "%d" the limit
    NewLoginNeedsPassword = 3111,
    StoreFailed = 3112,   // "%s" the store's error
    StoreFailedCaption = 3113,
};
}

// The text of that id; the empty text for an id that has none.
const char* UserDialogText(int id);
