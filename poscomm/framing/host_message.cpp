// The base of every formatter-built request.
#include "poscomm/framing/framing.h"

namespace poscomm {

CHostMessage::CHostMessage() = default;

CHostMessage::~CHostMessage() = default;

}  // namespace poscomm
