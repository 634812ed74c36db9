#ifndef POSHOST_CONSOLE_CERTIFICATION_API_H
#define POSHOST_CONSOLE_CERTIFICATION_API_H

// The console's Certification view over HTTP: the run's state, the case list
// with the verdicts as they come, the current instruction with the inputs to
// type and the time left, and the Start, Skip and Abort controls
// (docs/certification.md, "The console").

#include <nlohmann/json.hpp>

#include "tools/poshost/certify/certification_run.h"

namespace httplib {
class Server;
}

namespace poshost {

// GET /api/certification and POST /api/certification/{start,skip,abort};
// without a run (null) they answer 404.
void AddCertificationRoutes(httplib::Server& server, CertificationRun* run);

// The view as the API sends it.
nlohmann::json CertificationJson(const CertificationRun& run);

}  // namespace poshost

#endif
