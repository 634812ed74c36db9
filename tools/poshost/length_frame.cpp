#include "tools/poshost/length_frame.h"

#include "poscomm/framing/framing.h"
#include "poscomm/util/util.h"

namespace poshost {

std::string LengthFramed(const std::string& payload) {
    poscomm::CPacketFormater packet;
    if (payload.empty() || !packet.AddData(payload.data(), static_cast<int>(payload.size())) ||
        !packet.AddMessageLength() || !packet.AddFraming())
        return std::string();
    return std::string(packet.GetData(), static_cast<std::size_t>(packet.GetLength()));
}

bool LengthFramePayload(const std::string& frame, std::string& payload) {
    if (frame.size() < 9 || frame[0] != static_cast<char>(poscomm::kSTX) ||
        frame.compare(1, 2, "SS") != 0)
        return false;
    const std::string digits = frame.substr(3, 4);
    if (!poscomm::IsDigits(digits.c_str())) return false;
    if (std::stoul(digits) != frame.size()) return false;
    payload = frame.substr(7, frame.size() - 9);
    return true;
}

}  // namespace poshost
