#pragma once

#include <string>

namespace halvane {

// Where the stock-image search goes and the key it shows: read from
// $XDG_CONFIG_HOME/halvane/halvane.conf (an INI file, ~/.config when unset),
// section [halvane], or from the environment, which wins over the file.
// Nothing of it is built into the program.
//
//   [halvane]
//   pixabay_host=pixabay.com          # HALVANE_PIXABAY_HOST
//   pixabay_key=12345678-0123...      # HALVANE_PIXABAY_KEY
//
// The host may carry "https://" and a port; plain "http://" is accepted only
// for a loopback host (a local test server), so the key never travels in
// clear over a real network.
class ContentConfiguration {
public:
    std::string pixabayHost;
    std::string pixabayKey;

    // Read now from the file and the environment.
    static ContentConfiguration load();
    static std::string configFilePath();

    // "https://host[:port]" or "http://loopback[:port]" when the host is
    // usable, else empty.
    std::string pixabayBaseAddress() const;
    // True when both the host and the key are usable.
    bool isPixabayEnabled() const;
    // The text the stock-image page shows instead of results when the search
    // is off.
    static std::string pixabayDisabledMessage();
};

} // namespace halvane
