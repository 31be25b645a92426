#include "ClockVerdict.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// A decimal with a comma, as the observer's French reads it: "0,012".
std::string Seconds3(double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string s = text;
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

std::string DateText(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y", &utc);
    return text;
}

std::string KernelText(const TKernelClockState& kernel)
{
    if (!kernel.known)
        return "le noyau ne dit rien de son horloge";
    if (KernelSynchronised(kernel))
        return "horloge de l'ordinateur synchronisée par un service de temps (erreur estimée "
               + Seconds3(kernel.estimatedErrorSeconds) + " s, au plus " + Seconds3(kernel.maximumErrorSeconds) + " s)";
    return "horloge de l'ordinateur qu'aucun service de temps ne synchronise";
}

std::string GpsText(const TClockWitnesses& w)
{
    if (w.gpsAheadSeconds) {
        const double ahead = *w.gpsAheadSeconds;
        if (std::fabs(ahead) < 0.5)
            return "d'après le GPS, l'horloge de l'ordinateur est à l'heure à moins d'une seconde près";
        return std::string("d'après le GPS, l'horloge de l'ordinateur ") + (ahead > 0 ? "retarde" : "avance") + " de "
               + DurationText(ahead);
    }
    if (w.gpsdAddress.empty())
        return "aucun GPS consulté";
    return "aucun GPS ne donne l'heure (gpsd, " + w.gpsdAddress + ")";
}

} // namespace

bool KernelSynchronised(const TKernelClockState& kernel)
{
    return kernel.known && kernel.maximumErrorSeconds < kKernelErrorCeilingSeconds;
}

TClockJudgement JudgeClock(const TClockWitnesses& w)
{
    TClockJudgement j;
    const bool synchronised = KernelSynchronised(w.kernel);
    if (w.sourcesDateSeconds && w.systemSeconds < *w.sourcesDateSeconds) {
        j.verdict = TClockVerdict::Wrong;
        j.word = "fausse";
        j.reason = "l'horloge de l'ordinateur indique une date antérieure au " + DateText(*w.sourcesDateSeconds)
                   + ", date de ce programme : elle n'a pas été mise à l'heure, l'heure sidérale et l'angle "
                     "horaire sont faux d'autant";
        return j;
    }
    if (!synchronised && w.gpsAheadSeconds && std::fabs(*w.gpsAheadSeconds) >= kWrongClockSeconds) {
        const bool behind = *w.gpsAheadSeconds > 0;
        j.verdict = TClockVerdict::Wrong;
        j.word = "fausse";
        j.reason =
            GpsText(w) + " : l'heure sidérale et l'angle horaire " + (behind ? "retardent" : "avancent") + " d'autant";
        return j;
    }
    if (synchronised) {
        j.verdict = TClockVerdict::Sure;
        j.word = "sûre";
        j.reason = KernelText(w.kernel);
        return j;
    }
    if (w.gpsAheadSeconds) {
        j.verdict = TClockVerdict::Sure;
        j.word = "sûre";
        j.reason = GpsText(w);
        return j;
    }
    j.verdict = TClockVerdict::Unverified;
    j.word = "non vérifiée";
    j.reason = KernelText(w.kernel) + " ; " + GpsText(w) + " : l'heure sidérale n'est juste que si l'horloge l'est";
    return j;
}

std::string DurationText(double seconds)
{
    const std::int64_t total = std::llround(std::fabs(seconds));
    const std::int64_t days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60, rest = total % 60;
    if (days > 0)
        return std::to_string(days) + " j " + std::to_string(hours) + " h";
    if (hours > 0)
        return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
    if (minutes > 0)
        return std::to_string(minutes) + " min " + std::to_string(rest) + " s";
    return std::to_string(rest) + " s";
}

std::string ClockLine(const TClockJudgement& judgement)
{
    return "horloge : " + judgement.word + " — " + judgement.reason;
}

int ClockExitStatus(TClockVerdict verdict)
{
    switch (verdict) {
    case TClockVerdict::Sure:
        return 0;
    case TClockVerdict::Unverified:
        return 3;
    case TClockVerdict::Wrong:
        return 4;
    }
    return 3;
}
