#pragma once

// quorvel-tick --mount and --set-mount: the mounts an INDI server follows, held
// against the clock's own time and site, or set from them.

#include "Gpsd.h"
#include "Indi.h"
#include "ObserverChoices.h"

#include <optional>
#include <string>

struct TMountRequest {
    bool set = false;                 // --set-mount
    std::optional<TIndiAddress> indi; // nothing: --indi=aucun
    std::optional<TGpsdAddress> gpsd; // where the clock's verdict and the GPS's latitude come from
    std::optional<double> latitude;   // --latitude, over the GPS's
    TObserverInputs inputs;           // the observer's choices, as the six lines use them
};

// The answer's lines, and the exit status: --mount 0 every mount agrees, 3 no server,
// no connected mount or none judged, 4 one differs; --set-mount 0 every mount read
// back Ok, 3 no server or no connected mount, 4 refused (by the clock or the mount)
// or not read back.
struct TMountAnswer {
    std::string lines;
    int status = 3;
};

// Asks for at most 3 s (the clock's verdict and gpsd at the same time); setting
// waits up to 5 s more for the mounts to read their new values back.
TMountAnswer RunMountCommand(const TMountRequest& request);
