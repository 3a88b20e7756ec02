// The database error handler (tmsysverwalt): the host's callback line and the program's end,
// and the dialog flow driven through a scripted user interface: protocol file, modes, repair,
// give-up, logfile places.
#include "MendTestSupport.h"

#include "DbMendExports.h"
#include "ErrorHandler.h"
#include "ErrorProtocol.h"
#include "MendStrings.h"
#include "FileManagerError.h"
#include "PlatformFile.h"
#include "StoreFormat.h"

#include <deque>
#include <sstream>

namespace {

// Answers each dialog with the next button of its script (the last button when the script is
// empty) and records what was shown.
class ScriptedUi : public MendUi {
public:
    // Button ids in the order the dialogs will ask for them. Each dialog takes one from the front,
    // so a script must follow the exact sequence of dialogs that the test expects.
    std::deque<int> answers;
    std::vector<std::string> dialogs;   // titles in order
    std::vector<std::string> shown;     // protocol window lines
    int waits = 0;
    int clears = 0;
    std::vector<std::string> messages;
    int waitBoxes = 0;

    int Dialog(const DynaDialog& d) override
    {
        // The title is recorded before the answer is chosen, so a dialog that falls back to the
        // default button is listed as well. An unexpected dialog therefore shows up in the
        // comparison of titles.
        dialogs.push_back(d.title);
        if (answers.empty())
            return d.buttons.empty() ? 0 : d.buttons.back().id;
        // The id is returned without checking that the dialog has such a button, so a script that
        // is out of step hands over an answer meant for another dialog.
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void ProtocolOpen(const std::string&) override {}
    void ProtocolLine(int row, const std::string& text) override
    {
        // The protocol window has 16 rows, 0 to 15. The check runs before the line is stored, so
        // shown.size() is still the count of earlier lines: the 16th line must come at row 15, and
        // the 17th (16 % 16) at row 0 again.
        EXPECT_EQ(row, int(shown.size() % 16));
        shown.push_back(text);
    }
    // Waits and clears are only counted. Nothing blocks here, so a protocol of more than 16 lines
    // runs through without a key press.
    void ProtocolWaitOk() override { ++waits; }
    void ProtocolClear() override { ++clears; }
    void ProtocolClose() override {}
    class Box : public MendWaitBox {
    public:
        void Update(long) override {}
    };
    std::unique_ptr<MendWaitBox> Wait(const std::string&, const std::string&, long) override
    {
        ++waitBoxes;
        return std::make_unique<Box>();
    }
    // Keeps the title and the first text joined by a space; the second text and the number are
    // dropped, so tests can't check them through this list.
    void Message(const std::string& title, const std::string& a, const std::string&, int) override
    {
        messages.push_back(title + " " + a);
    }
};

// The handler remembers in static state that the user gave up, and then returns 1 without any
// dialog. The state is reset on both sides of each test, so that a test ending in Cancel can't
// silence the handler for the next one.
class ErrorHandlerTest : public MendFixture {
protected:
    void SetUp() override
    {
        MendFixture::SetUp();
        ErrorHandler::ResetState();
    }
    void TearDown() override
    {
        ErrorHandler::ResetState();
        MendFixture::TearDown();
    }
    // The whole protocol as one string. A missing file reads as empty, so a search for an expected
    // line then fails, while a check that some text is absent would pass.
    std::string Protocol() { return ReadFile(dir + "/errors.dab"); }
    ScriptedUi ui;
};

// Describes version 0 of a table with no index and no repair flag. The zeroes appear again in the
// expected texts, for example "Table 50,Version 0,Index 0".
DataBase::FileDescription Description(long table)
{
    DataBase::FileDescription d = {};
    d.table = int32_t(table);
    d.version = 0;
    d.repair = 0;
    d.index = 0;
    return d;
}

}   // namespace

// Checks the text alone, without a store. In the value list, 30 is the file set, 50 the table (0
// when no file is given), the sixth value is opened, the eighth the locked records and the last
// the error number. The kind selects the wording, but a kind 1 error whose code is WriteFailed
// gets the critical line with the error's own text in place of the values.
TEST(ErrorHandlerLineTest, CallbackLines)
{
    DataBase::FileDescription file = Description(50);
    FileManagerError damaged(FileManagerError::Damaged, "damaged file header: t00050v0.dat");
    FileManagerError disk(FileManagerError::WriteFailed, "write error in t00050v0.dat");
    struct Case {
        short kind, number;
        FileManagerError* error;
        bool withFile;
        const char* line;
    } cases[] = {
        {1, 3, &damaged, true, "Database error: Values (0,30,50,0,0,1,0,2,3)"},
        {1, 5, nullptr, false, "Database error: Values (0,30,0,0,0,1,0,2,5)"},
        {0, 12, nullptr, true, "Critical error working with database-logfile:Values (0,30,50,0,0,1,0,2,12)"},
        {2, 1, nullptr, false, "Critical error communicating with database server: Can't connect"},
        {2, 4, nullptr, false, "Critical error communicating with database server: Recordsize doesn't fit"},
        {2, 9, nullptr, false, "Critical error communicating with database server: Unknown"},
        {1, 1, &disk, true, "Critical error working with database: write error in t00050v0.dat"},
    };
    for (const Case& c : cases) {
        ErrorHandler::Call call;
        call.kind = c.kind;
        call.number = c.number;
        call.error = c.error;
        call.fileset = 30;
        call.file = c.withFile ? &file : nullptr;
        call.opened = 1;
        call.lockedRecords = 2;
        EXPECT_EQ(ErrorHandler::CallbackLine(call), c.line);
    }
}

namespace {
// Writes to stderr because the exit tests compare their pattern with what the child process wrote
// there.
void PrintLine(const char* line, void*)
{
    std::fprintf(stderr, "callback: %s\n", line);
}
}   // namespace

// The call doesn't return when a callback is installed: it prints one line and ends the process,
// so it has to run in a child process. The backslashes are needed because the expected output is a
// regular expression, in which bare parentheses would form a group.
TEST_F(ErrorHandlerTest, WithACallbackOneLineAndTheProgramEnds)
{
    DataBase::FileDescription file = Description(50);
    FileManagerError damaged(FileManagerError::Damaged, "damaged");
    DataBase::SysVerwaltCallBackFunc = PrintLine;
    EXPECT_EXIT(tmsysverwalt(DataBase::TM, &damaged, 1, 3, 30, &file, 1, 0, 0, 0),
                ::testing::ExitedWithCode(ErrorHandler::ExitCode),
                "callback: Database error: Values \\(0,30,50,0,0,1,0,0,3\\)");
    // The callback is a global variable. Left set, it would make a later test that calls
    // tmsysverwalt end the program where it expects dialogs.
    DataBase::SysVerwaltCallBackFunc = nullptr;
    EXPECT_FALSE(PlatformFile::Exists(dir + "/errors.dab"));
}

// Without a file description the protocol can name only the file set, and there is no table to
// repair. The last argument of Handle, where the damaged-table test passes the library's repair
// function, can therefore be null, and the result is still 0.
TEST_F(ErrorHandlerTest, RepairWithoutFileDescriptionEndsDoneWithoutTouchingTables)
{
    ErrorHandler::Call call;
    call.tm = DataBase::TM;
    call.kind = 1;
    call.number = 3;
    call.fileset = 30;
    ui.answers = {ErrorHandler::Ok, ErrorHandler::NoDescription, ErrorHandler::Repair, ErrorHandler::Repair};
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ui.dialogs,
              (std::vector<std::string>{"Attention!", "Generate an error description?", "Repairing", "Repair"}));
    std::string p = Protocol();
    // Each line is searched for on its own, so this proves that the lines are present but not
    // their order.
    for (const char* line :
         {"Error has been reported from routine:\n", "TransManager::readrecord - safe mode (#3)\n",
          "Error has to do with fileset 30\n", "Error in logfile\n", "..Trying to delete all buffers and files\n",
          "User wants to repair\n", "..Trying to lock all netids\n", "..Successfully\n", "Errorhandling done!\n"})
        EXPECT_NE(p.find(line), std::string::npos) << line;
    EXPECT_FALSE(ErrorHandler::GivenUp());
}

TEST_F(ErrorHandlerTest, CancelGivesUpAndLaterCallsReturnAtOnce)
{
    ErrorHandler::Call call;
    call.tm = DataBase::TM;
    call.kind = 1;
    call.fileset = 30;
    // Help opens the information dialog, and its Ok leads back to "Attention!", which is why that
    // title appears twice. The second Ok goes on to the description question, Print answers that,
    // and Cancel declines the repair.
    ui.answers = {ErrorHandler::Help, ErrorHandler::Ok, ErrorHandler::Ok, ErrorHandler::Print, ErrorHandler::Cancel};
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ui.dialogs, (std::vector<std::string>{"Attention!", "Information about database-errors", "Attention!",
                                                    "Generate an error description?", "Repairing"}));
    EXPECT_NE(Protocol().find("User doesn't want to repair on this computer => Cancel\n"), std::string::npos);
    EXPECT_TRUE(ErrorHandler::GivenUp());
    // The script is used up by now, but a dialog would still be recorded with its default answer.
    // An empty list after the second call thus proves that none was shown.
    ui.dialogs.clear();
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ErrorHandlerTest, ShowModeWaitsAfterSixteenLinesAndAtTheEnd)
{
    FileManagerError error(FileManagerError::Damaged, "damaged file header");
    // Together with the error's own message these make the 4 description lines counted below.
    for (int i = 0; i < 3; ++i)
        error.AddLine("detail " + std::to_string(i));
    ErrorHandler::Call call;
    call.tm = DataBase::TM;
    call.error = &error;
    call.kind = 1;
    call.fileset = 30;
    ui.answers = {ErrorHandler::Ok, ErrorHandler::Show, ErrorHandler::Cancel};
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), 1);
    // 1 time, 1 header + 4 description lines, 2 place, 1 file set, 1 no file, 2 buffers, 1
    // cancel: 13 lines... plus the routine line when the number has one (none here).
    ASSERT_GE(ui.shown.size(), 13u);
    // With 13 to 15 lines the division gives 0, so there is a single wait at the end and no
    // clearing.
    EXPECT_EQ(ui.waits, int(ui.shown.size() / 16) + 1);
    EXPECT_EQ(ui.clears, int(ui.shown.size() / 16));
    // A longer protocol: 20 lines wait after the 16th and at the end.
    ScriptedUi ui20;
    {
        // The inner scope matters: the last wait comes when the protocol object is destroyed.
        // Before that, 20 lines have caused one wait and one clear after the 16th, and the
        // remaining 4 lines are on the window.
        ErrorProtocol p(ui20, ErrorProtocol::Show);
        for (int i = 0; i < 20; ++i)
            p.Append("line " + std::to_string(i));
        EXPECT_EQ(ui20.waits, 1);
    }
    EXPECT_EQ(ui20.waits, 2);
    EXPECT_EQ(ui20.clears, 1);
}

// Two kinds of damage in one file: the header, which makes the store refuse the table, and a lock
// mark on one record. The repair has to mend both and keep all 30 rows, including the marked one.
TEST_F(ErrorHandlerTest, RepairOfADamagedTableThroughTheDialogs)
{
    Define(AccountTable(50));
    for (long id = 1; id <= 30; ++id)
        AddAccount(50, id, id, 0);
    Restart();
    Stop();
    // The offset is 4 * 11 = 44 bytes past the header, the start of record 4 when counting from 0
    // in records of 11 bytes. The protocol must name the same number, so a change to the fields of
    // the account table would move this position.
    Patch(TablePath(50), long(StoreFormat::DataHeaderSize) + 4 * 11, "\x80");   // a lock mark
    Patch(TablePath(50), 0, "garbage!");                                        // and a broken header
    Start();
    long id = 1;
    EXPECT_EQ(fs->GetTable(50, &id), nullptr);   // the store refuses the damaged file
    // The test owns the error from here on. The call holds just a raw pointer to it, so it must
    // live until Handle has returned.
    std::unique_ptr<FileManagerError> error = FileManager::TakeError();
    ASSERT_TRUE(error);
    DataBase::FileDescription file = Description(50);
    ErrorHandler::Call call;
    call.tm = DataBase::TM;
    call.error = error.get();
    call.kind = 1;
    call.number = 3;
    call.fileset = 30;
    call.file = &file;
    call.opened = 1;
    ui.answers = {ErrorHandler::Ok, ErrorHandler::Print, ErrorHandler::Repair, ErrorHandler::Repair};
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, Library()->tmrepairsv), 0);
    std::string p = Protocol();
    for (const char* line :
         {"Error has to do with Table 50,Version 0,Index 0\n", "File has been opened\n",
          "...Deleting all indices 1-9:\n", "->Locked record 4\n", "...Repair done\n", "Errorhandling done!\n"})
        EXPECT_NE(p.find(line), std::string::npos) << line;
    EXPECT_EQ(ReadBalances(50).size(), 30u);
    EXPECT_EQ(Check(50), "");
}

// Kind 0 errors can't be repaired through the dialogs and end the program. The number decides
// whether a place and advice are written; 8 stands for a number that has neither.
TEST_F(ErrorHandlerTest, LogfileErrorsNameTheirPlaceAndAdvice)
{
    struct Case {
        short number;
        const char* place;   // null: none
        const char* advice;
    } cases[] = {
        {1, "CheckWorking / Locking (#1) -> Missing share.exe?",
         "3. If the error comes back, restore the database from the last backup."},
        {12, "writelog / The logfile is full (#12)",
         "Free some space on the hard disk of the database, then start the program again."},
        {71, "No logfileerror! dotransaction -> hard disk error? (#71)",
         "1. Check the hard disk (and the network connection to it)."},
        {8, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Each case starts without a protocol, so text from an earlier case can't satisfy a search
        // or spoil the check that number 8 gives no advice.
        PlatformFile::Remove(dir + "/errors.dab");
        ErrorHandler::Call call;
        call.kind = 0;
        call.number = c.number;
        call.fileset = 30;
        ui.answers = {ErrorHandler::NoDescription};
        EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), ErrorHandler::EndProgram);
        std::string p = Protocol();
        EXPECT_NE(p.find("Error in logfile\n"), std::string::npos);
        if (c.place) {
            // The place and the heading are searched as one string, which also checks that the
            // heading follows directly on the next line.
            EXPECT_NE(p.find(std::string(c.place) + "\n******* Recommended procedure *******\n"), std::string::npos)
                << p;
            EXPECT_NE(p.find(c.advice), std::string::npos);
        } else {
            EXPECT_EQ(p.find("Recommended procedure"), std::string::npos);
        }
    }
}

// No answers are scripted, so each dialog gets its last button. One "Attention!" per call shows
// that neither error goes on to the description or repair dialogs.
TEST_F(ErrorHandlerTest, CriticalAndServerErrorsShowTheirDialogAndEnd)
{
    FileManagerError disk(FileManagerError::WriteFailed, "write error in t00050v0.dat");
    ErrorHandler::Call call;
    call.kind = 1;
    call.error = &disk;
    call.fileset = 30;
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), ErrorHandler::EndProgram);
    call.kind = 2;
    call.error = nullptr;
    call.number = 2;
    EXPECT_EQ(ErrorHandler::Handle(call, ui, nullptr, nullptr, nullptr), ErrorHandler::EndProgram);
    EXPECT_EQ(ui.dialogs, (std::vector<std::string>{"Attention!", "Attention!"}));
    // The given text replaces one fixed line of the named dialog, the third for "server" and the
    // fifth for "critical".
    DynaDialog server = ErrorHandler::MakeDialog("server", "Error sending command");
    EXPECT_EQ(server.lines[2].text, "Error sending command");
    EXPECT_EQ(server.lines[2].row, 3);
    DynaDialog critical = ErrorHandler::MakeDialog("critical", "write error");
    EXPECT_EQ(critical.lines[4].text, "write error");
    EXPECT_EQ(critical.buttons[0].column, 30);
    EXPECT_EQ(critical.buttons[0].row, 8);
}

// Two runs of numbers map to consecutive strings: 1 to 12 start at 120, so 12 gives 119 + 12 =
// 131, and 96 to 99 start at 132, so 99 gives 36 + 99 = 135. A number outside them, such as 13,
// gives 0, meaning no routine line.
TEST(ErrorHandlerTableTest, RoutineStrings)
{
    EXPECT_EQ(ErrorHandler::RoutineString(1), 120);
    EXPECT_EQ(ErrorHandler::RoutineString(12), 131);
    EXPECT_EQ(ErrorHandler::RoutineString(96), 132);
    EXPECT_EQ(ErrorHandler::RoutineString(99), 135);
    EXPECT_EQ(ErrorHandler::RoutineString(13), 0);
    EXPECT_EQ(MendStrings::Text(131), "TransManagerOne::getrecordex (#12)");
}

TEST_F(ErrorHandlerTest, TheStoresErrorHookReachesTheLibraryAsTheServersUseIt)
{
    // As the services run: the error library on, their callback installed. A damaged table
    // file met by a read ends the program after one line.
    Define(AccountTable(50));
    AddAccount(50, 1, 10, 0);
    Restart();
    Stop();
    Patch(TablePath(50), 0, "garbage!");
    Start();
    // The child runs the test anew in a program of its own: a forked copy of this one would
    // lack the store's threads that may hold its locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit with code 0 is reached only if GetTable returns, and then fails the test, since
    // another code is expected. The library switch and the callback are set inside the statement,
    // so they change the child process alone.
    EXPECT_EXIT(
        {
            DataBase::UseErrorLibrary(1);
            DataBase::SysVerwaltCallBackFunc = PrintLine;
            long id = 1;
            fs->GetTable(50, &id);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(ErrorHandler::ExitCode),
        "callback: Database error: Values \\(0,30,50,0,0,1,0,0,3\\)");
}
