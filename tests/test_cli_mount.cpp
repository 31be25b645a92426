// quorvel-tick --mount and --set-mount against Debian's indiserver with its telescope
// simulator, connected by the test as another client (Ekos, say) would: the tool
// reads the mount, names where it differs, sets it on request, and never connects
// nor disconnects it.

#include "KernelClock.h"
#include "MountCheck.h"
#include "ProcessRun.h"
#include "RealIndi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The observer: zone +1 without summer time in a zone that is +1 all year, at
// 2° 21′ east and 48° 51′ north (given: no GPS in the namespace).
const std::vector<std::string> kObserver = {"--zone=+1",  "--summer=+0",      "--degrees=2", "--minutes=21",
                                            "--side=est", "--latitude=48.85", "--gpsd=aucun"};

TProcessResult Tool(std::vector<std::string> arguments)
{
    std::vector<std::string> command = EmulatorWords();
    command.push_back(BuildProgram("quorvel-tick"));
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), kObserver.begin(), kObserver.end());
    return RunProgram(command, std::chrono::seconds(20));
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(QuorvelTickMount, ReadsNamesAndSetsTheRealSimulatorWithoutConnectingIt)
{
    if (!EmulatorWords().empty())
        GTEST_SKIP() << "the namespace's server is native; the tool under qemu is checked by the native suite";
    if (!InsideOwnNetwork()) {
        RunInOwnNetwork();
        return;
    }
    ::setenv("TZ", "Etc/GMT-1", 1); // +1 h all year: the zone guard stays off for zone +1
    RealIndiServer server;
    ASSERT_TRUE(server.Ready()) << server.Problem();

    // A mount that no client connected has no time nor site: none to read, none to
    // set, and the tool leaves it disconnected.
    TProcessResult run = Tool({"--mount"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(run.out, "monture : aucune monture connectée au serveur INDI localhost:7624\n");
    run = Tool({"--set-mount"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(server.Value("CONNECTION.CONNECT"), "Off");

    // Connected by another client; its site 10° east of the observer's.
    ASSERT_EQ(server.Set("CONNECTION.CONNECT=On"), 0);
    ASSERT_EQ(server.Set("GEOGRAPHIC_COORD.LAT;LONG;ELEV=48.85;12.35;35"), 0);
    run = Tool({"--mount"});
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("monture « Telescope Simulator » : en désaccord — longitude 12° 21′ est, la vôtre "
                            "2° 21′ est",
                            0),
              0u)
        << run.out;
    // The driver's own offset, never set: 0 with the computer's UTC at connection.
    EXPECT_NE(run.out.find("décalage non réglé"), std::string::npos) << run.out;

    // Set on request: the computer's time, the observer's offset and site, the
    // mount's elevation kept; read back Ok.
    run = Tool({"--set-mount"});
    const std::int64_t sentAt = SystemClockMilliseconds();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("monture « Telescope Simulator » : heure TU de l'ordinateur au moment de l'envoi, "
                           "décalage UTC+1 h, longitude 2° 21′ est, latitude 48° 51′ nord (--latitude), altitude de "
                           "la monture gardée — relu : heure Ok, site Ok\n"),
              std::string::npos)
        << run.out;
    EXPECT_NEAR(std::stod(server.Value("GEOGRAPHIC_COORD.LONG")), 2.35, 1e-6);
    EXPECT_NEAR(std::stod(server.Value("GEOGRAPHIC_COORD.LAT")), 48.85, 1e-6);
    EXPECT_NEAR(std::stod(server.Value("GEOGRAPHIC_COORD.ELEV")), 35, 1e-6);
    EXPECT_NEAR(std::stod(server.Value("TIME_UTC.OFFSET")), 1.0, 1e-9);
    const std::optional<std::int64_t> utc = ParseIndiUtc(server.Value("TIME_UTC.UTC"));
    ASSERT_TRUE(utc) << server.Get("TIME_UTC.UTC");
    EXPECT_LE(std::abs(*utc - sentAt), 2000) << server.Get("TIME_UTC.UTC");
    // The driver took both vectors whole: started once, never restarted.
    EXPECT_EQ(Count(server.Log(), "Driver indi_simulator_telescope: pid="), 1u) << server.Log();
    EXPECT_EQ(Count(server.Log(), "restart"), 0u) << server.Log();

    run = Tool({"--mount"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("monture « Telescope Simulator » : d'accord — longitude 2° 21′ est, latitude 48° 51′ "
                            "nord, décalage UTC+1 h",
                            0),
              0u)
        << run.out;

    // Disconnected by the other client: no mount again, and it stays disconnected.
    ASSERT_EQ(server.Set("CONNECTION.DISCONNECT=On"), 0);
    run = Tool({"--mount"});
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(run.out, "monture : aucune monture connectée au serveur INDI localhost:7624\n");
    EXPECT_EQ(server.Value("CONNECTION.CONNECT"), "Off");
}

// Usage: the mount is read now, alone; where no server answers, exit 3.
TEST(QuorvelTickMount, UsageAndNoServer)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* start;
    };
    const Case cases[] = {
        {{"--mount", "--at=2021-02-15T21:30:15"}, 2, "quorvel-tick : --mount et --set-mount lisent la monture"},
        {{"--set-mount", "--at=2021-02-15T21:30:15"}, 2, "quorvel-tick : --mount et --set-mount lisent la monture"},
        {{"--mount", "--json"}, 2, "quorvel-tick : --mount et --set-mount s'emploient seuls"},
        {{"--mount", "--set-mount"}, 2, "quorvel-tick : --mount et --set-mount s'emploient seuls"},
        {{"--mount", "--indi=nowhere"}, 2, "quorvel-tick : adresse du serveur INDI invalide « nowhere »"},
        {{"--mount", "--indi=aucun"}, 3, "monture : aucun serveur INDI consulté (--indi=aucun)\n"},
        {{"--set-mount", "--indi=none"}, 3, "monture : aucun serveur INDI consulté (--indi=aucun)\n"},
        {{"--mount", "--indi=127.0.0.1:1"}, 3, "monture : aucun serveur INDI 127.0.0.1:1 ne répond\n"},
    };
    for (const Case& c : cases) {
        std::string row;
        for (const std::string& a : c.arguments)
            row += a + " ";
        const TProcessResult run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, c.status) << row << run.out << run.err;
        const std::string& said = c.status == 2 ? run.err : run.out;
        EXPECT_EQ(said.rfind(c.start, 0), 0u) << row << said;
    }
}

} // namespace
