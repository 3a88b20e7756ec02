// The per-thread error slot, the path kinds and the library slots of MemVerwalt.
#include "FileManager.h"
#include "MemVerwalt.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FileManagerTest, ErrorSlotIsPerThreadAndTakenByTheCaller)
{
    FileManager fm;
    FileManager::ClearError();
    FileManagerError* e = FileManager::SetError(FileManagerError::FileMissing, "file missing: t00004v0.dat");
    e->AddLine("open for reading");
    ASSERT_EQ(FileManager::ep, e);

    // The new thread starts with an empty slot although this one holds an error. Its own SetError
    // and ClearError must leave this thread's object alone, which the check after join confirms.
    std::thread other([] {
        EXPECT_EQ(FileManager::ep, nullptr);
        FileManager::SetError(3, "other thread");
        FileManager::ClearError();
    });
    other.join();
    ASSERT_EQ(FileManager::ep, e);

    // The caller's pattern: read the slot, set it to null, delete the object.
    FileManagerError* taken = FileManager::ep;
    FileManager::ep = nullptr;
    EXPECT_EQ(taken->GetCode(), 1);
    char shortText[8];
    taken->GetShortDescription(shortText, sizeof shortText);
    // Eight bytes hold seven characters and the terminator.
    EXPECT_STREQ(shortText, "file mi");
    std::vector<std::string> lines;
    // The callback captures nothing, so the vector reaches it through the data pointer.
    taken->WriteDescription(
        [](const char* line, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(line); }, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"file missing: t00004v0.dat", "open for reading"}));
    delete taken;

    // A second error replaces the first.
    FileManager::SetError(2, "first");
    FileManager::SetErrorf(4, "second %d", 2);
    auto last = FileManager::TakeError();
    ASSERT_TRUE(last);
    EXPECT_STREQ(last->GetShortText(), "second 2");
    EXPECT_EQ(FileManager::ep, nullptr);
}

TEST(FileManagerTest, PathKindsFallBackToTheDataPath)
{
    FileManager::enterpfad(0, "data");
    // Kind 1 has no path of its own yet, so kind 0 answers.
    EXPECT_EQ(FileManager::GetPath(1), "data");
    FileManager::enterpfad(1, "idx/");
    // The trailing slash is not doubled, and an empty directory adds no slash in front.
    EXPECT_EQ(FileManager::MakePath(1, "a.ix1"), "idx/a.ix1");
    EXPECT_EQ(FileManager::JoinPath("", "dblog.log"), "dblog.log");
    // The paths are static and would carry over into later tests.
    FileManager::enterpfad(0, "");
    FileManager::enterpfad(1, "");
}

TEST(FileManagerTest, MessageLoopSwitchReturnsTheOldState)
{
    // Static, so that the lambda can count without a capture.
    static int pumped = 0;
    FileManager::SetMessagePump([] { ++pumped; });
    int old = FileManager::SwitchMessageLoop(0);
    FileManager::idle();
    EXPECT_EQ(pumped, 0);
    EXPECT_EQ(FileManager::SwitchMessageLoop(old), 0);
    FileManager::idle();
    // The state found at the start is not assumed: the pump runs once if the loop was on, else not
    // at all.
    EXPECT_EQ(pumped, old ? 1 : 0);
    FileManager::SetMessagePump(nullptr);
}

TEST(FileManagerTest, LibrarySlotsCountUses)
{
    MemVerwalt mv(2000000, 4000000, 8000000);
    EXPECT_EQ(MemVerwalt::GetBlockSize(2), 8000000);
    // Whether the library opens depends on the machine. Either way the slot must end with a count
    // of 0.
    if (MemVerwalt::opendll("tabscope.dll", 2, 1) == 0) {   // no such library under Windows here
        EXPECT_EQ(MemVerwalt::opendll("tabscope.dll", 2, 1), 0);
        EXPECT_EQ(MemVerwalt::GetDllUseCount(2), 2);
        EXPECT_EQ(MemVerwalt::opendll("other.dll", 2, 1), -1);   // the slot holds another library
        EXPECT_EQ(MemVerwalt::closedll(2), 0);
        // Two successful opens need two closes; the refused one did not count.
        EXPECT_EQ(MemVerwalt::closedll(2), 0);
    }
    EXPECT_EQ(MemVerwalt::GetDllUseCount(2), 0);
    EXPECT_EQ(MemVerwalt::closedll(2), -1);
    MemObject block(12);
    EXPECT_NE(block.access(), nullptr);
    // One access makes one use, and free takes it back.
    EXPECT_EQ(block.uses(), 1);
    block.free();
    EXPECT_EQ(block.uses(), 0);
}

}   // namespace
