// The command line of the two services and the texts derived from the process command line.
#include "ServiceCommandLine.h"

#include <gtest/gtest.h>

namespace {

using A = ServiceCommand::Action;
using S = ServiceCommand::Style;

// Checks how a command line becomes a ServiceCommand and how ServiceText derives paths, names and
// a target address from text. The first two tests parse lines in the style of the worker or the
// database server, since the same switch can mean different things in the two programs. The other
// two call the ServiceText functions directly. The tests are tables or short sequences of pure
// calls and share no state.
TEST(ServiceCommandLine, SwitchesOfBothPrograms)
{
    // An unknown switch falls back to running the service, as /I does, and /t in the worker style.
    // The instance is a single digit: /2 /i installs instance 2, while /12 /i is not recognised
    // and runs instance 0.
    struct Case {
        const char* line;
        S style;
        A action;
        int instance;
        bool quiet, noSuccess, autoStart;
    } cases[] = {
        {"", S::Worker, A::RunService, 0, false, false, false},
        {"/?", S::Worker, A::Usage, 0, false, false, false},
        {"?", S::DbServer, A::Usage, 0, false, false, false},
        // The worker tests for help before the instance: /1 /? runs the service.
        {"/1 /?", S::Worker, A::RunService, 1, false, false, false},
        {"/1 /?", S::DbServer, A::Usage, 1, false, false, false},
        {"/2 /i", S::DbServer, A::Install, 2, false, false, false},
        {"/a", S::Worker, A::Install, 0, false, false, true},
        {"/install", S::Worker, A::Install, 0, false, false, false},
        {"/e /x", S::Worker, A::End, 0, true, false, false},
        {"/s /n", S::DbServer, A::Start, 0, false, true, false},
        {"/s  /x", S::DbServer, A::Start, 0, false, false, false},   // one blank only
        {"/d", S::DbServer, A::Delete, 0, false, false, false},
        {"/r", S::DbServer, A::RunProgram, 0, false, false, false},
        {"/c", S::Worker, A::Configure, 0, false, false, false},
        {"/t 10.0.0.1 2000", S::DbServer, A::Other, 0, false, false, false},
        {"/t", S::Worker, A::RunService, 0, false, false, false},
        {"/I", S::Worker, A::RunService, 0, false, false, false},   // lower case only
        {"/12 /i", S::DbServer, A::RunService, 0, false, false, false},
    };
    for (const Case& c : cases) {
        ServiceCommand cmd = ServiceCommand::Parse(c.line, c.style);
        // Adds the command line to a failure message, which otherwise would not tell which case of
        // the table failed.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(cmd.action, c.action);
        EXPECT_EQ(cmd.instance, c.instance);
        EXPECT_EQ(cmd.quiet, c.quiet);
        EXPECT_EQ(cmd.noSuccessBox, c.noSuccess);
        EXPECT_EQ(cmd.autoStart, c.autoStart);
    }
}

TEST(ServiceCommandLine, InstallOptionsAndAccount)
{
    // Options come before the account, and quotes hold a name with a blank together as one
    // argument.
    ServiceCommand w = ServiceCommand::Parse("/i /d /n \"Office Admin\" secret", S::Worker);
    EXPECT_TRUE(w.dependencies);
    EXPECT_TRUE(w.noSuccessBox);
    EXPECT_TRUE(w.account);
    EXPECT_EQ(w.user, "Office Admin");
    EXPECT_EQ(w.password, "secret");

    ServiceCommand plain = ServiceCommand::Parse("/i", S::Worker);
    EXPECT_FALSE(plain.dependencies);
    EXPECT_FALSE(plain.account);

    // Only the local system account may interact with the desktop.
    EXPECT_TRUE(plain.Interactive());
    EXPECT_FALSE(w.Interactive());
    // Naming the local system account explicitly counts like giving none, with or without the
    // ".\\" prefix and in either letter case.
    EXPECT_TRUE(ServiceCommand::Parse("/i LocalSystem", S::Worker).Interactive());
    EXPECT_TRUE(ServiceCommand::Parse("/i .\\localsystem \"\"", S::DbServer).Interactive());

    ServiceCommand d = ServiceCommand::Parse("/i /n \"domain\\user\" pw", S::DbServer);
    EXPECT_TRUE(d.noSuccessBox);
    EXPECT_EQ(d.user, "domain\\user");
    EXPECT_EQ(d.password, "pw");

    // A name of 300 characters is held to MaxAccountLength. The rest is skipped and not taken for
    // the password, which is still "p".
    std::string longName(300, 'u');
    ServiceCommand cut = ServiceCommand::Parse(("/a /x " + longName + " p").c_str(), S::DbServer);
    EXPECT_TRUE(cut.quiet);
    EXPECT_EQ(cut.user.size(), size_t(ServiceText::MaxAccountLength));
    EXPECT_EQ(cut.password, "p");
}

TEST(ServiceCommandLine, ProgramPathTexts)
{
    struct {
        const char* line;
        const char* folder;
    } folders[] = {
        {"\"C:\\Program Files\\Tidora\\TidoraDbServer.exe\" /r", "C:\\Program Files\\Tidora"},
        {"C:\\TidoraDbServer.exe", "C:\\"},
        {"C:TidoraDbServer.exe", "C:"},
        {"TidoraDbServer.exe", ""},
        {"D:/bin/x.exe /2", "D:/bin"},
    };
    // A root keeps its backslash, because "C:" alone would mean the current folder of that drive.
    // Without a folder the result is empty, and RunService then leaves the current directory as it
    // is.
    for (auto& f : folders)
        EXPECT_EQ(ServiceText::ProgramFolder(f.line), f.folder) << f.line;

    const char* quoted = "\"C:\\Tidora Files\\TidoraDbServer.exe\" /2 /i";
    // Just the program and the instance remain: /i is dropped, as the installed service must not
    // install again when it starts. The quotes stay because the path contains a blank.
    EXPECT_EQ(ServiceText::ServiceBinaryPath(quoted, 2), "\"C:\\Tidora Files\\TidoraDbServer.exe\" /2");
    EXPECT_EQ(ServiceText::ServiceBinaryPath("C:\\x.exe /i", 0), "C:\\x.exe");
    // The same path without quotes, since the registry value names a file and is not a command
    // line.
    EXPECT_EQ(ServiceText::MessageFilePath(quoted), "C:\\Tidora Files\\TidoraDbServer.exe");
    EXPECT_EQ(ServiceText::InstanceName("Tidora Database Server", "Tidora Database Server %d", 2),
              "Tidora Database Server 2");
    // Instance 0 takes the plain name and does not get a " 0" at its end.
    EXPECT_EQ(ServiceText::InstanceName("Tidora Database Server", "Tidora Database Server %d", 0),
              "Tidora Database Server");
}

TEST(ServiceCommandLine, StatisticsTarget)
{
    struct {
        const char* rest;
        const char* address;
        int port;
    } cases[] = {{"", "127.0.0.1", 1970},
                 {" 10.1.2.3", "10.1.2.3", 1970},
                 {" 127.0.0.1 2001", "127.0.0.1", 2001},
                 {" host 99999", "host", 1970}};
    for (auto& c : cases) {
        std::string address;
        int port = 0;
        ServiceText::StatisticsTarget(c.rest, address, port);
        EXPECT_EQ(address, c.address) << c.rest;
        // 99999 is above 65535, the highest port, so the default port is used while the given host
        // is kept.
        EXPECT_EQ(port, c.port) << c.rest;
    }
}

}   // namespace
