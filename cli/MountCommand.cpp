/*
 * Answers one mount request from start to finish. It gathers the clock's verdict from gpsd and the
 * mounts from an INDI server side by side, and builds from the request and the verdict the
 * observer that both modes use. It then either judges each mount against that observer, or sends
 * the planned settings and waits for the mounts to report them back. Early returns carry the lines
 * gathered so far, and the status stays at its default of 3 until mounts are judged, a plan is
 * refused or the read-back is summed up.
 */
#include "MountCommand.h"

#include "ClockVerdict.h"
#include "KernelClock.h"
#include "LocalClock.h"
#include "MountCheck.h"
#include "ObserverSky.h"
#include "ZoneGuard.h"

#include <future>
#include <map>
#include <utility>

namespace {

// Limits the gpsd question and the INDI wait alike; they overlap, so together they take about this
// long, not twice.
constexpr int kAskMilliseconds = 3000;
constexpr int kReadBackMilliseconds = 5000;
// The answer to getProperties has ended once no definition came for this long: a
// server replays its whole cache at once.
constexpr qint64 kSettledMilliseconds = 500;

std::string Where(const TIndiAddress& address)
{
    return "serveur INDI " + IndiAddressText(address);
}

} // namespace

TMountAnswer RunMountCommand(const TMountRequest& request)
{
    TMountAnswer answer;
    if (!request.indi) {
        answer.lines = "monture : aucun serveur INDI consulté (--indi=aucun)\n";
        return answer;
    }
    // The clock's verdict (and the GPS's latitude) while the server answers: what
    // gpsd says, asked in a thread of its own (the question blocks), judged as
    // quorvel-tick --clock judges it.
    std::future<TGpsdState> gps = std::async(std::launch::async, [&request] {
        return request.gpsd ? AskGpsdOnce(*request.gpsd, kAskMilliseconds) : TGpsdState{};
    });

    TIndiClient client;
    client.SetAddress(request.indi);
    // Ends early on a failed connection or once the server has gone quiet. A server that keeps
    // talking runs into the time limit, and the mounts received by then are used.
    WaitForIndi(client, kAskMilliseconds, [&client] {
        return client.Link() == TIndiClient::TLink::WaitingToRetry
               || (client.Link() == TIndiClient::TLink::Connected
                   && client.QuietMilliseconds() >= kSettledMilliseconds);
    });
    // Blocks until the gpsd thread has finished; the verdict and the fix below both come from this
    // one state.
    const TGpsdState gpsd = gps.get();
    const TClockJudgement judgement = TClockEvidence().Judge(gpsd);
    const std::optional<TGpsFix>& fix = gpsd.fix;

    TMountObserver observer;
    observer.eastLongitude = EastLongitudeOf(request.inputs);
    observer.offsetHours = ObserverOffsetHours(request.inputs);
    observer.verdict = judgement.verdict;
    observer.clockReason = judgement.reason;
    if (request.latitude) {
        observer.latitude = request.latitude;
        observer.latitudeSource = "--latitude";
    } else if (fix && fix->latitudeDegrees) {
        observer.latitude = fix->latitudeDegrees;
        observer.latitudeSource = "GPS";
    }

    const std::string where = Where(*request.indi);
    if (client.Link() != TIndiClient::TLink::Connected) {
        answer.lines = client.Problem().empty() ? "monture : aucun " + where + " ne répond\n"
                                                : "monture : " + where + " quitté — " + client.Problem() + "\n";
        return answer;
    }
    // A problem on a live connection is reported but does not stop the command.
    if (!client.Problem().empty())
        answer.lines += "monture : " + where + " — " + client.Problem() + "\n";
    const std::vector<TIndiMount> mounts = client.Mounts();
    if (mounts.empty()) {
        answer.lines += "monture : aucune monture connectée au " + where + "\n";
        return answer;
    }

    if (!request.set) {
        bool allAgree = true, oneDiffers = false;
        for (const TIndiMount& mount : mounts) {
            const TMountJudgement j = JudgeMount(mount.state, observer);
            answer.lines += j.line + "\n";
            allAgree = allAgree && j.verdict == TMountVerdict::Agrees;
            oneDiffers = oneDiffers || j.verdict == TMountVerdict::Differs;
        }
        // One differing mount outweighs the rest: agreeing and differing gives 4, agreeing and
        // unjudged gives 3, all agreeing gives 0. The list is not empty here, so 0 needs at least
        // one mount that agrees.
        answer.status = oneDiffers ? 4 : allAgree ? 0 : 3;
        return answer;
    }

    // Setting: refused while the clock is wrong or the zone guard is on.
    std::vector<TMountPlanInput> inputs;
    for (const TIndiMount& mount : mounts)
        inputs.push_back({mount.device, mount.state});
    const bool zoneGuardOn =
        CheckZoneChoice(LocalZoneOffsetsNow(), request.inputs.zoneIndex, request.inputs.summerIndex).on;
    const TMountPlan plan = PlanMountSetting(inputs, observer, zoneGuardOn);
    if (plan.refused) {
        answer.lines += "monture : " + plan.refusal + "\n";
        answer.status = 4;
        return answer;
    }
    if (!plan.caution.empty())
        answer.lines += "monture : " + plan.caution + "\n";

    // Each property's first update after the send, once it is no longer busy.
    std::map<std::pair<std::string, std::string>, std::string> readBack;
    // Connected before the first send so that no answer is missed. emplace keeps the first state
    // stored: after Busy, Ok, Alert the entry remains Ok.
    QObject::connect(&client, &TIndiClient::Reported, &client, [&readBack](const TIndiReport& report) {
        if (report.update && report.state != "Busy")
            readBack.emplace(std::make_pair(report.device, report.property), report.state);
    });
    // The clock is read anew for each setting, so a later mount is not sent the first one's time.
    for (const TMountSetting& setting : plan.settings)
        client.Send(MountSettingXml(setting, SystemClockMilliseconds()));
    const auto stateOf = [&readBack](const std::string& device, const char* property) -> std::string {
        const auto found = readBack.find({device, property});
        return found == readBack.end() ? std::string() : found->second;
    };
    // A lost link ends the wait at once. The site is awaited only from mounts it was sent to.
    WaitForIndi(client, kReadBackMilliseconds, [&] {
        if (client.Link() != TIndiClient::TLink::Connected)
            return true;
        for (const TMountSetting& setting : plan.settings)
            if (stateOf(setting.device, "TIME_UTC").empty()
                || (setting.sendSite && stateOf(setting.device, "GEOGRAPHIC_COORD").empty()))
                return false;
        return true;
    });
    bool allOk = true;
    for (std::size_t k = 0; k < plan.settings.size(); ++k) {
        const TMountSetting& setting = plan.settings[k];
        // Also updates allOk, so it must be called only for properties that were sent; no answer
        // counts as a failure.
        const auto said = [&](const char* property) {
            const std::string state = stateOf(setting.device, property);
            allOk = allOk && state == "Ok";
            return state.empty() ? std::string("sans réponse") : state;
        };
        // Lines and settings of the plan are matched by index.
        std::string line = plan.lines[k] + " — relu : heure " + said("TIME_UTC");
        if (setting.sendSite)
            line += ", site " + said("GEOGRAPHIC_COORD");
        answer.lines += line + "\n";
    }
    answer.status = allOk ? 0 : 4;
    return answer;
}
