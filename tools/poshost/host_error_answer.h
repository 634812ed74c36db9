#ifndef POSHOST_HOST_ERROR_ANSWER_H
#define POSHOST_HOST_ERROR_ANSWER_H

// The host's error answer "TVXERR", written by the library's own message
// class; at most four entries.

#include <string>
#include <vector>

#include "tools/poshost/outcome.h"

namespace poshost {

std::string BuildHostErrorAnswer(const std::vector<HostErrorEntry>& entries);

}  // namespace poshost

#endif
