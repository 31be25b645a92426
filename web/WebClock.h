#pragma once

// The page's clock: what the window knows (its choices, the computer's clock and its
// witnesses, the polar-scope view's options), computed in Qt's thread for the HTTP
// server, one snapshot a second while someone looks, none otherwise.
//
// - No client: nothing computed, no timer. A request for the page or the state asks
//   for one snapshot (HttpServer.h: a queued call into this thread); while a stream
//   is open, a single-shot timer brings the next second's snapshot just after the
//   second begins, and stops with the last stream.
// - The window's two files, config_quorvel.txt and options_quorvel.txt, are read
//   again whenever they changed (their size, time or file, looked at with each
//   snapshot): a choice made in the window shows on the phone at the next second.
//   Never written.
// - The witnesses of the clock are the window's: the kernel and gpsd, connected from
//   the start as the window connects them, so that the verdict is ready when the
//   first request comes, and every change of gpsd's state is judged as it comes (an
//   alarm stays after the GPS that raised it went, as in the window). The mounts an
//   INDI server follows are held against the clock's own values with each snapshot.

#include "ClockVerdict.h"
#include "Gpsd.h"
#include "HttpServer.h"
#include "Indi.h"
#include "Settings.h"
#include "ViewOptions.h"
#include "WebPage.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

class QTimer;

class TWebClock : public QObject {
    Q_OBJECT
public:
    struct TSources {
        std::string settingsPath;                       // config_quorvel.txt
        std::optional<TGpsdAddress> gpsd;               // nothing: no gpsd asked
        std::optional<TIndiAddress> indi;               // nothing: no mount asked
        std::function<TKernelClockState()> kernelClock; // empty: the kernel's
    };

    TWebClock(THttpServer& server, TSources sources, QObject* parent = nullptr);

    // The server's callbacks, from its thread: each only posts into this one.
    THttpServer::TCallbacks Callbacks();

    // Computes the current second and publishes it (also what the timer does).
    void Publish();

    // How many snapshots were computed: the tests hold the idle server to none.
    int Computed() const { return computed_; }

private:
    // A file as last looked at: reloaded when any of these changed.
    struct TFileStamp {
        bool exists = false;
        long long size = 0;
        long long modifiedNs = 0;
        unsigned long long inode = 0;
        bool operator==(const TFileStamp&) const = default;
    };
    static TFileStamp StampOf(const std::string& path);
    void FollowFiles();
    void FollowStreams(int streams);
    void ArmTick();
    TPageContent Content(std::string& json);

    THttpServer& server_;
    TSources sources_;
    TClockEvidence evidence_;
    TGpsdClient* gpsd_ = nullptr;
    TIndiClient* indi_ = nullptr;
    QTimer* tick_ = nullptr;
    int streams_ = 0;
    int computed_ = 0;
    std::atomic<bool> asked_ = false;

    TFileStamp settingsStamp_, optionsStamp_;
    bool filesRead_ = false;
    TObserverInputs inputs_;
    std::optional<TSettingsError> settingsError_;
    TViewOptions options_;
};
