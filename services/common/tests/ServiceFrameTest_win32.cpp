// The service frame's program mode on Windows: the hidden main window answers SM_RELOAD with
// a new cycle and SM_END (also sent by "/e") with the end of the run.
#include "ServiceFrame.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The counters are atomic because the test thread reads them while Run is still at work on another
// thread.
class CountingProgram : public ServiceProgram {
public:
    std::atomic<int> starts{0}, ends{0}, ticks{0};
    void CycleStart(bool) override { ++starts; }
    int CycleTick() override
    {
        ++ticks;
        return 1;
    }
    void CycleEnd() override { ++ends; }
    bool WantsTrayIcon() override { return false; }
    void MenuCommand(int) override {}
    int Configure() override { return 0; }
    int OtherSwitch(const ServiceCommand&) override { return 0; }
};

ServiceFrameConfig TestConfig()
{
    ServiceFrameConfig c;
    c.serviceName = "Tidora Frame Test";
    c.serviceNameFormat = "Tidora Frame Test %d";
    c.olderName = "Tidora Frame Test Old";
    c.windowClass = "TidoraFrameTestMain";
    c.eventSource = "TidoraFrameTest";
    c.pauseProgramMs = 20;
    return c;
}

// Polls done every 10 ms; ms limits the sum of the sleeps, not the time spent in done. The default
// gives 1000 checks in the loop and one after it.
template <class F>
bool WaitFor(F done, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last look, so that a condition met during the final sleep still counts.
    return done();
}

TEST(ServiceFrameProgram, ReloadRunsANewCycleAndEndFromTheCommandLineStopsIt)
{
    ServiceFrameConfig config = TestConfig();
    CountingProgram program;
    // Starts at -1 so that the 0 expected at the end can only have come from Run.
    std::atomic<int> result{-1};
    // Run returns only when program mode ends, so it gets a thread of its own. The lambda holds
    // config, program and result by reference, so they have to outlive that thread.
    std::thread run([&] { result = ServiceFrame::Run(config, program, GetModuleHandleA(nullptr), "/r"); });

    HWND window = nullptr;
    // The window is made on the other thread and may not exist yet; the lambda also keeps the
    // handle for the message below.
    ASSERT_TRUE(
        WaitFor([&] { return (window = FindWindowExA(nullptr, nullptr, config.windowClass, nullptr)) != nullptr; }));
    // A tick proves that the first cycle is running, so the reload has a cycle to end.
    ASSERT_TRUE(WaitFor([&] { return program.ticks.load() > 0; }));
    // Posting returns at once, so the effect has to be polled for.
    PostMessageA(window, SM_RELOAD, 0, 0);
    // The reload ends cycle one and starts cycle two: two starts, one end.
    EXPECT_TRUE(WaitFor([&] { return program.starts.load() == 2 && program.ends.load() == 1; }));

    // "/e /x": every program-mode window gets SM_END, and having ended one the command succeeds
    // although no service is installed.
    EXPECT_EQ(ServiceFrame::Run(config, program, GetModuleHandleA(nullptr), "/e /x"), 0);
    // The result is stored after Run returns on that thread, so it is final only after the join.
    run.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(program.starts.load(), 2);
    EXPECT_EQ(program.ends.load(), 2);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, config.windowClass, nullptr), nullptr);
}

TEST(ServiceFrameProgram, InstanceSwitchNamesTheService)
{
    ServiceFrameConfig config = TestConfig();
    CountingProgram program;
    EXPECT_EQ(ServiceFrame::Run(config, program, GetModuleHandleA(nullptr), "/3 /s /x"), 1);
    EXPECT_EQ(ServiceFrame::GetInstanceNumber(), 3);
    // The 3 from "/3" takes the place of %d in serviceNameFormat.
    EXPECT_STREQ(ServiceFrame::GetServiceName(), "Tidora Frame Test 3");
}

}   // namespace
