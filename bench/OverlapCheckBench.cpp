// The overlap check after saving a daily recurring appointment (365 days ahead) on the
// 100,000-object calendar data of the calendar benchmark (about 27 objects a day over ten
// years), beside the engine's own day lists (GetTermine) for the same 365 days. Both run in
// the same process on the same data, alternating, 7 rounds each; min / median / max printed.
// Every overlap message is answered Yes (go on), so the check walks all 365 days.
// Goal: the check costs at most 2 times the day lists.
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "GuardedSave.h"
#include "KalBenchCalendarData.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct AlwaysYes : SaveQuestions {
    long asked = 0;
    int Ask(const std::string&, const std::string&, int) override { return ++asked, kAnswerYes; }
    int AskNoRights(const std::string&, int) override { return kNoRightsCancel; }
    void SuspendRefresh() override {}
    void ResumeRefresh() override {}
};

struct NoConnection : KalConnection {
    int Save(const OmbraObject*, OmbraObject*, int) override { return 0; }
    String ErrorText(const OmbraBenutzer*) override { return String(); }
};

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s min %8.1f  median %8.1f  max %8.1f ms\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

}   // namespace

int main()
{
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("tidora_overlap_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    double checkMedian = 0, listMedian = 0;
    {
        FileManager fm;
        MemVerwalt mv{2000000, 4000000, 8000000};
        DataBase db;
        FileManager::enterpfad(0, folder.c_str());
        FileManager::enterpfad(1, folder.c_str());
        DataBase::SetCacheSize(256L << 20);
        if (DataBase::InitTM(1, 1) != 0)
            return 1;
        const XDatum first(1, 1, 2020);
        int32_t kal[4];
        auto start = Clock::now();
        std::unique_ptr<OmbraKalender> engine = MakeKalBenchData(DataBase::GetFileset(30), 100000, first, 3650, kal);
        std::printf("calendar data of 100,000 objects made in %.1f s\n",
                    std::chrono::duration<double>(Clock::now() - start).count());
        XDatum today = first + 3650 / 2;
        engine->SetDatum(today);

        auto series = engine->CreateTerminW();   // every day from today, 09:00-10:00, in "Main"
        series->SetText("Daily");
        if (engine->SaveTermin(series.get()) != 0)
            return 1;
        AlwaysYes questions;
        NoConnection connection;
        GuardedSave save(*engine, questions, connection);
        save.SetOverlapCheck(1, 365);

        std::vector<double> check, lists;
        long messages = 0, listed = 0;
        for (int round = 0; round < 7; ++round) {
            questions.asked = 0;
            auto t0 = Clock::now();
            save.OverlapCheck(*series, nullptr);
            check.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            messages = questions.asked;

            listed = 0;
            t0 = Clock::now();
            for (int day = 0; day < 365; ++day)
                listed += long(engine->GetTermine(today + day).size());
            lists.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::printf("overlap messages per check: %ld; appointments in the 365 day lists: %ld\n", messages, listed);
        Print("OverlapCheck (daily series, 365 days)", check);
        Print("GetTermine x 365 days", lists);
        std::sort(check.begin(), check.end());
        std::sort(lists.begin(), lists.end());
        checkMedian = check[check.size() / 2];
        listMedian = lists[lists.size() / 2];
        std::printf("ratio of the medians: %.2f (goal: at most 2)\n", checkMedian / listMedian);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
