#ifndef POSHOST_CERTIFY_EVIDENCE_PACK_H
#define POSHOST_CERTIFY_EVIDENCE_PACK_H

// The evidence pack of a run, written into a folder: junit.xml (one testcase
// a case), report.html (self-contained: summary, then every case with its
// instruction, expectations, verdict and every request and answer field by
// field), evidence.jsonl (one JSON object a line) and run.json (the plan's
// digest, poshost's version, the run's settings). Card numbers are masked;
// expiry dates, CVV2 and keys are never written.

#include <string>

#include "tools/poshost/certify/certification_run.h"

namespace poshost {

// SHA-256 of the plan's text, in hexadecimal.
std::string PlanDigest(const std::string& text);

// False with a reason when the folder or a file cannot be written.
bool WriteEvidencePack(const CertificationRun& run, const std::string& folder, std::string& error);

}  // namespace poshost

#endif
