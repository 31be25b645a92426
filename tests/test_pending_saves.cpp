// The saves that wait for the event loop, and what happens when the loop does not
// come: the watch writes the latest choice once it is well overdue (a display that
// stopped answering blocks the loop), never while the loop is in time; the way out
// writes what waits; a save of the watch and one of the loop never cross. Times are
// short here (tens of milliseconds of grace) and the waits generous, for slow runs.

#include "ExitSave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A file as the saves write it: its last content and how many writes it took.
struct TFakeFile {
    std::mutex mutex;
    std::string content;
    int writes = 0;

    TPendingSaves::TSave Writing(std::string text, std::chrono::milliseconds takes = 0ms)
    {
        return [this, text, takes] {
            std::this_thread::sleep_for(takes);
            const std::lock_guard lock(mutex);
            content = text;
            ++writes;
            return TSaveOutcome{};
        };
    }

    std::string Content()
    {
        const std::lock_guard lock(mutex);
        return content;
    }

    int Writes()
    {
        const std::lock_guard lock(mutex);
        return writes;
    }

    // Waits up to two seconds for `count` writes.
    bool WaitForWrites(int count)
    {
        for (int i = 0; i < 200 && Writes() < count; ++i)
            std::this_thread::sleep_for(10ms);
        return Writes() >= count;
    }
};

TEST(PendingSaves, AnOverdueChoiceIsWrittenByTheWatchOnceAndOnlyTheLatest)
{
    TPendingSaves saves(50ms);
    TFakeFile file;
    saves.Keep(TPendingFile::Settings, file.Writing("+1"), 20ms);
    saves.Keep(TPendingFile::Settings, file.Writing("+2"), 20ms);
    // Before its moment and its grace, the save is still the loop's to make.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(file.Writes(), 0);
    ASSERT_TRUE(file.WaitForWrites(1));
    EXPECT_EQ(file.Content(), "+2");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(file.Writes(), 1);
}

TEST(PendingSaves, TheWatchLeavesToTheLoopTheSavesItMakesInTime)
{
    TPendingSaves saves(50ms);
    TFakeFile file;
    saves.Keep(TPendingFile::Settings, file.Writing("kept"), 20ms);
    saves.SaveNow(TPendingFile::Settings, file.Writing("loop"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(file.Writes(), 1);
    EXPECT_EQ(file.Content(), "loop");
}

TEST(PendingSaves, EachFileWaitsOnItsOwn)
{
    TPendingSaves saves(50ms);
    TFakeFile settings, options;
    saves.Keep(TPendingFile::Settings, settings.Writing("choices"), 20ms);
    saves.Keep(TPendingFile::ViewOptions, options.Writing("reticule=octant"), 20ms);
    saves.SaveNow(TPendingFile::Settings, settings.Writing("choices"));
    ASSERT_TRUE(options.WaitForWrites(1));
    EXPECT_EQ(options.Content(), "reticule=octant");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(settings.Writes(), 1); // the loop's, not the watch's again
}

TEST(PendingSaves, TheWayOutWritesWhatWaitsOnce)
{
    TPendingSaves saves(10s); // the watch would come far too late
    TFakeFile settings, options;
    saves.Keep(TPendingFile::Settings, settings.Writing("choices"), 1s);
    saves.Keep(TPendingFile::ViewOptions, options.Writing("vue=miroir"), 1s);
    saves.SaveAll();
    saves.SaveAll();
    EXPECT_EQ(settings.Writes(), 1);
    EXPECT_EQ(settings.Content(), "choices");
    EXPECT_EQ(options.Writes(), 1);
}

TEST(PendingSaves, AFailedSaveOnTheWayOutIsSaidOnStandardError)
{
    TPendingSaves saves(10s);
    TSaveOutcome failed;
    failed.ok = false;
    failed.reason = "disque plein";
    failed.path = "/x/config_quorvel.txt";
    saves.Keep(
        TPendingFile::Settings, [failed] { return failed; }, 1s);
    testing::internal::CaptureStderr();
    saves.SaveAll();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, SaveFailureLine("quorvel", failed));
    EXPECT_NE(said.find("disque plein"), std::string::npos) << said;
}

TEST(PendingSaves, TheLoopsNewerSaveLandsAfterAnOlderOneTheWatchHasBegun)
{
    // The watch begins writing the older choice (a slow disk: 200 ms); the loop, late
    // rather than stopped, saves the newer one meanwhile. The newer must be last.
    TPendingSaves saves(10ms);
    TFakeFile file;
    std::atomic<bool> began = false;
    const TPendingSaves::TSave older = file.Writing("older", 200ms);
    saves.Keep(
        TPendingFile::Settings,
        [&began, older] {
            began = true;
            return older();
        },
        0ms);
    for (int i = 0; i < 200 && !began; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(began);
    saves.SaveNow(TPendingFile::Settings, file.Writing("newer"));
    ASSERT_TRUE(file.WaitForWrites(2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(file.Content(), "newer");
    EXPECT_EQ(file.Writes(), 2);
}

} // namespace
