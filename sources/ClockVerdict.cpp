#include "ClockVerdict.h"

#include "VisibleText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

bool KernelBoundBelievable(const TKernelClockState& kernel)
{
    return std::isfinite(kernel.maximumErrorSeconds) && kernel.maximumErrorSeconds >= 0;
}

// What the kernel says of its clock, as the start of a sentence.
std::string KernelClause(const TKernelClockState& kernel)
{
    if (!kernel.known)
        return "le noyau ne dit pas si un service de temps synchronise l'horloge de l'ordinateur";
    if (!KernelBoundBelievable(kernel))
        return "le noyau donne pour l'horloge de l'ordinateur une erreur maximale invraisemblable";
    if (KernelSynchronised(kernel))
        return "l'horloge de l'ordinateur est synchronisée par un service de temps (erreur estimée "
               + Seconds3(kernel.estimatedErrorSeconds) + " s, au plus " + Seconds3(kernel.maximumErrorSeconds) + " s)";
    return "l'horloge de l'ordinateur n'est synchronisée par aucun service de temps";
}

// The GPS's measure of the clock, without the sentence's end.
std::string MeasureClause(double gpsAheadSeconds, const std::string& when)
{
    if (std::fabs(gpsAheadSeconds) < 0.5)
        return "d'après le GPS" + when + ", l'horloge de l'ordinateur est à l'heure à moins d'une seconde près";
    return "d'après le GPS" + when + ", l'horloge de l'ordinateur " + (gpsAheadSeconds > 0 ? "retarde" : "avance")
           + " de " + DurationText(gpsAheadSeconds);
}

std::string ConsequenceSentence(double gpsAheadSeconds)
{
    return std::string(" L'heure sidérale et l'angle horaire ") + (gpsAheadSeconds > 0 ? "retardent" : "avancent")
           + " d'autant.";
}

// Why the GPS gives no evidence now: a clause, and the sentences that name a GPS
// that cannot know (each starting with a space, or empty).
struct TGpsSilence {
    std::string clause;
    std::string more;
};

TGpsSilence GpsSilence(const TClockWitnesses& w)
{
    using S = TGpsdState::TStatus;
    const std::string where = " (gpsd, " + VisibleText(w.gps.address, kQuotedCharacters) + ")";
    switch (w.gps.status) {
    case S::TurnedOff:
        return {"aucun GPS n'est consulté", ""};
    case S::NoAnswer:
        return {"aucun GPS ne répond" + where, ""};
    case S::HostUnknown:
        return {"le nom d'hôte de gpsd est inconnu" + where, ""};
    case S::NoFix:
        return {"le GPS n'a pas de position" + where, ""};
    case S::NoSatellites:
        return {"le GPS donne une position sans voir de satellites" + where,
                " GPS sans satellites : simulé ? Il ne compte ni pour l'heure ni pour la position."};
    case S::Fix:
        break;
    }
    // A fix whose date is not believable (GpsClockOffset refused it).
    const std::string unbelievable = " Date du GPS invraisemblable : elle ne compte pas.";
    const double ahead = w.gps.fix ? w.gps.fix->gpsAheadSeconds : 0;
    if (std::isfinite(ahead) && std::fabs(ahead) < kBelievableGpsOffsetSeconds)
        return {"le GPS donne la date du " + DateText(w.systemSeconds + std::llround(ahead))
                    + ", antérieure à ce programme" + where,
                unbelievable};
    return {"le GPS donne une heure à plus de 20 ans de celle de l'ordinateur" + where, unbelievable};
}

TClockJudgement Judgement(TClockVerdict verdict, std::string reason)
{
    const char* word = verdict == TClockVerdict::Reliable ? "fiable"
                       : verdict == TClockVerdict::Wrong  ? "fausse"
                                                          : "non vérifiée";
    return TClockJudgement{verdict, word, std::move(reason)};
}

} // namespace

bool KernelSynchronised(const TKernelClockState& kernel)
{
    return kernel.known && KernelBoundBelievable(kernel) && kernel.maximumErrorSeconds < kKernelErrorCeilingSeconds;
}

std::optional<double> GpsClockOffset(const TClockWitnesses& w)
{
    if (w.gps.status != TGpsdState::TStatus::Fix || !w.gps.fix)
        return std::nullopt;
    const double ahead = w.gps.fix->gpsAheadSeconds;
    if (!std::isfinite(ahead) || std::fabs(ahead) > kBelievableGpsOffsetSeconds)
        return std::nullopt;
    if (w.sourcesDateSeconds
        && static_cast<double>(w.systemSeconds) + ahead
               < static_cast<double>(*w.sourcesDateSeconds) - kSourcesDateMarginSeconds)
        return std::nullopt;
    return ahead;
}

TClockJudgement JudgeClock(const TClockWitnesses& w)
{
    using V = TClockVerdict;
    if (w.sourcesDateSeconds && w.systemSeconds < *w.sourcesDateSeconds)
        return Judgement(V::Wrong, "l'horloge de l'ordinateur indique une date antérieure au "
                                       + DateText(*w.sourcesDateSeconds)
                                       + ", date de ce programme. Elle n'a pas été mise à l'heure, et l'heure "
                                         "sidérale et l'angle horaire sont faux d'autant.");
    if (KernelSynchronised(w.kernel))
        return Judgement(V::Reliable, KernelClause(w.kernel) + ".");
    if (const std::optional<double> ahead = GpsClockOffset(w)) {
        if (std::fabs(*ahead) >= kWrongClockSeconds)
            return Judgement(V::Wrong, MeasureClause(*ahead, "") + "." + ConsequenceSentence(*ahead));
        return Judgement(V::Reliable, MeasureClause(*ahead, "") + ".");
    }
    const TGpsSilence silence = GpsSilence(w);
    if (w.kept) {
        const double ahead = w.kept->gpsAheadSeconds;
        return Judgement(V::Wrong, MeasureClause(ahead, " (mesuré il y a " + DurationText(w.kept->ageSeconds) + ")")
                                       + "." + ConsequenceSentence(ahead) + " Depuis, " + silence.clause + "."
                                       + silence.more);
    }
    return Judgement(V::Unverified, KernelClause(w.kernel) + " et " + silence.clause + "." + silence.more
                                        + " L'heure sidérale n'est juste que si l'horloge l'est.");
}

TClockEvidence::TClockEvidence(TClockSources sources)
    : sources_(std::move(sources))
{ }

TClockJudgement TClockEvidence::Judge(const TGpsdState& gps)
{
    TClockWitnesses w;
    w.kernel = sources_.kernel ? sources_.kernel() : ReadKernelClock();
    const TSystemClocks clocks = sources_.clocks ? sources_.clocks() : ReadSystemClocks();
    w.gps = gps;
    w.systemSeconds = clocks.realtimeMs / 1000;
    w.sourcesDateSeconds = sources_.sourcesDateSeconds;
    const std::int64_t realMinusBootMs = clocks.realtimeMs - clocks.boottimeMs;
    const std::optional<double> measured = GpsClockOffset(w);
    if (KernelSynchronised(w.kernel)) {
        condemning_.reset();
    } else if (measured) {
        condemning_.reset();
        if (std::fabs(*measured) >= kWrongClockSeconds)
            condemning_ = TCondemning{*measured, clocks.boottimeMs, realMinusBootMs};
    } else if (condemning_ && std::llabs(realMinusBootMs - condemning_->realMinusBootMs) > kClockStepSeconds * 1000) {
        condemning_.reset();
    }
    if (condemning_ && !measured)
        w.kept = TKeptMeasurement{condemning_->gpsAheadSeconds,
                                  static_cast<double>(clocks.boottimeMs - condemning_->boottimeMs) / 1000.0};
    return JudgeClock(w);
}

TClockJudgement JudgeSystemClock(const std::optional<TGpsdAddress>& gpsd, int timeoutMs)
{
    TGpsdState gps;
    if (gpsd)
        gps = AskGpsdOnce(*gpsd, timeoutMs);
    return TClockEvidence().Judge(gps);
}

std::string DurationText(double seconds)
{
    constexpr double kMillionYears = 1e6 * 365.25 * 86400;
    if (!(std::fabs(seconds) < kMillionYears))
        return "plus d'un million d'années";
    const std::int64_t total = std::llround(std::fabs(seconds));
    if (total == 0)
        return "moins d'une seconde";
    const std::int64_t days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60, rest = total % 60;
    // The larger unit, and the next one when it is not zero.
    const auto two = [](std::int64_t big, const char* bigUnit, std::int64_t small, const char* smallUnit) {
        std::string text = std::to_string(big) + " " + bigUnit;
        if (small != 0)
            text += " " + std::to_string(small) + " " + smallUnit;
        return text;
    };
    if (days > 0)
        return two(days, "j", hours, "h");
    if (hours > 0)
        return two(hours, "h", minutes, "min");
    if (minutes > 0)
        return two(minutes, "min", rest, "s");
    return std::to_string(rest) + " s";
}

std::string ClockTooltip(const TClockJudgement& judgement)
{
    return "Heure " + judgement.word + " : " + judgement.reason;
}

std::optional<TWarning> ClockWarning(const TClockJudgement& judgement)
{
    if (judgement.verdict == TClockVerdict::Reliable)
        return std::nullopt;
    const bool wrong = judgement.verdict == TClockVerdict::Wrong;
    return TWarning{TWarningKind::Clock, "heure " + judgement.word, ClockTooltip(judgement), wrong, wrong};
}

std::string ClockLine(const TClockJudgement& judgement)
{
    return "horloge : " + judgement.word + " — " + judgement.reason;
}

int ClockExitStatus(TClockVerdict verdict)
{
    switch (verdict) {
    case TClockVerdict::Reliable:
        return 0;
    case TClockVerdict::Unverified:
        return 3;
    case TClockVerdict::Wrong:
        return 4;
    }
    return 3;
}
