#pragma once
// What the system knows of the machine's connection to a network, as the
// desktop's network service reports it.
#include <functional>

namespace platform {

enum class NetworkState {
    Unknown,      // no service answers, or it cannot tell
    Disconnected, // the service knows there is no connection
    Connected,    // a local network, a site or the Internet
};

// Asks the desktop's network service (NetworkManager, else GLib's network
// monitor); Unknown when neither is there or no application runs.
NetworkState networkState();

// Tests answer in place of the system; an empty answer restores it.
void setNetworkStateForTests(std::function<NetworkState()> answer);

} // namespace platform
