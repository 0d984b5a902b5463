#include "platform/network_state.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace platform {
namespace {

std::function<NetworkState()>& testAnswer() {
    static std::function<NetworkState()> answer;
    return answer;
}

NetworkState systemState() {
    if (!QCoreApplication::instance()) return NetworkState::Unknown;
    // The platform's own service first; where it is not running, any
    // service that can tell whether the machine is reachable. Loaded once,
    // it stays and follows the connection.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return NetworkState::Unknown;
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return NetworkState::Unknown;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkState::Disconnected;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return NetworkState::Connected;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return NetworkState::Unknown;
}

} // namespace

NetworkState networkState() {
    if (testAnswer()) return testAnswer()();
    return systemState();
}

void setNetworkStateForTests(std::function<NetworkState()> answer) {
    testAnswer() = std::move(answer);
}

} // namespace platform
