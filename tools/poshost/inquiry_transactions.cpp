// The host's handling of the KOI inquiry and the VFT requests.

#include "tools/poshost/host_simulator.h"

namespace poshost {

HandledRequest HostSimulator::HandleKoi(const std::string&) {
    HandledRequest handled;
    handled.summary = "koi (not answered yet)";
    return handled;
}

HandledRequest HostSimulator::HandleVftInquiry(const std::string&) {
    HandledRequest handled;
    handled.summary = "vft-inquiry (not answered yet)";
    return handled;
}

HandledRequest HostSimulator::HandleVftSale(const std::string&) {
    HandledRequest handled;
    handled.summary = "vft-sale (not answered yet)";
    return handled;
}

}  // namespace poshost
