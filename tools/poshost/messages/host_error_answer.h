#ifndef POSHOST_HOST_ERROR_ANSWER_H
#define POSHOST_HOST_ERROR_ANSWER_H

// The host's error answer "TVXERR": eight flags, then for each of the first
// four entries whose text is not empty a four-character code and a
// 120-character text (each cut to its width), its flag "Y".

#include <string>
#include <vector>

#include "tools/poshost/rules/outcome.h"

namespace poshost {

std::string BuildHostErrorAnswer(const std::vector<HostErrorEntry>& entries);

}  // namespace poshost

#endif
