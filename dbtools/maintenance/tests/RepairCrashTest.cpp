// A repair killed at random moments (SIGKILL) leaves the table as it was or repaired, never
// without its records: after every kill the data store reads every sound row through its
// indices, and a repair started afterwards completes. Natively only (the kill of a child
// process); TIDORA_CRASH_RUNS=<n> runs n kills (long variant).
#include "MendTestSupport.h"

#include "StoreFormat.h"
#include "TestProcess.h"

#ifndef _WIN32
#include "DbMendExports.h"

#include <chrono>
#include <filesystem>
#include <random>

namespace {

constexpr long Notes = 60;

class RepairCrashTest : public MendFixture {};

// The child: repairs the table of the folder it is given, as the framework's repair does.
TEST(RepairCrashChild, Main)
{
    std::string folder = EnvOr("TIDORA_MEND_CHILD_DIR");
    if (folder.empty())
        GTEST_SKIP() << "runs only as the child of RepairCrashTest";
    DbMend::RegisterBuiltin();
    ChildDatabase db(folder);
    const MaintenanceLibrary* library = MaintenanceLibrary::Get();
    if (!library)
        std::_Exit(2);
    short result = library->tmrepair(DataBase::TM, 30, Notes, 0, 0, nullptr, nullptr);
    std::_Exit(result == 1 ? 0 : 1);
}

TEST_F(RepairCrashTest, KilledRepairLeavesTheOldTableOrTheRepairedOne)
{
    Define(NotesTable(Notes));
    ASSERT_EQ(DataBase::beginsubtransaction(0), 0);
    for (long id = 1; id <= 3000; ++id)
        AddNote(Notes, id, "n" + std::to_string(id), NoteText(id, size_t(id * 37 % 1500)), id % 9);
    for (long id = 1; id <= 3000; ++id)
        if (id % 5 != 0)
            DeleteRow(Notes, id);
    ASSERT_EQ(DataBase::endsubtransaction(), 0);
    auto expected = ReadNotes(Notes);
    ASSERT_EQ(expected.size(), 600u);
    Restart();
    Stop();
    const std::string pristine = dir + "_pristine";
    std::filesystem::remove_all(pristine);
    std::filesystem::copy(dir, pristine, std::filesystem::copy_options::recursive);

    auto runChild = [&](const std::string& folder) {
        return TestProcess::Start("RepairCrashChild.Main", {{"TIDORA_MEND_CHILD_DIR", folder}});
    };
    auto restore = [&] {
        std::filesystem::remove_all(dir);
        std::filesystem::copy(pristine, dir, std::filesystem::copy_options::recursive);
    };
    auto verify = [&](const std::string& when) {
        SCOPED_TRACE(when);
        Start();
        auto rows = ReadNotes(Notes);
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(Check(Notes), "");
        Stop();
    };

    // A whole repair first: how long one takes.
    auto begin = std::chrono::steady_clock::now();
    TestProcess whole = runChild(dir);
    ASSERT_TRUE(whole.Started());
    ASSERT_EQ(whole.Wait(), 0);
    long ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
    verify("after a whole repair");
    std::printf("a whole repair in a child process: %ld ms\n", ms);

    int runs = std::atoi(EnvOr("TIDORA_CRASH_RUNS", "4").c_str());
    std::mt19937 random(12345);
    for (int run = 0; run < runs; ++run) {
        restore();
        int delay = int(random() % uint32_t(ms + 5));
        TestProcess child = runChild(dir);
        ASSERT_TRUE(child.Started());
        SleepMs(delay);
        child.Kill();
        child.Wait();
        verify("killed after " + std::to_string(delay) + " of " + std::to_string(ms) + " ms");
        // And a repair after the kill completes.
        TestProcess again = runChild(dir);
        ASSERT_TRUE(again.Started());
        EXPECT_EQ(again.Wait(), 0);
        verify("repaired again after the kill at " + std::to_string(delay) + " ms");
    }
    std::filesystem::remove_all(pristine);
    Start();
}

}   // namespace
#endif
