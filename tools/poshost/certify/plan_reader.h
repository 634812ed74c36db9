#ifndef POSHOST_CERTIFY_PLAN_READER_H
#define POSHOST_CERTIFY_PLAN_READER_H

// Reads a certification plan from its YAML text (docs/certification.md). An
// error names the line it stands on: "plan.yaml:12: unknown key 'mesage'".

#include <string>

#include "tools/poshost/certify/certification_plan.h"

namespace poshost {

// source: the name errors begin with (the file's path, or "basic").
bool ReadPlanText(const std::string& text, const std::string& source, CertificationPlan& plan,
                  std::string& error);

// "basic" is the built-in plan; anything else a plan file. False with a
// reason when the file cannot be read or holds an error.
bool LoadPlan(const std::string& name, CertificationPlan& plan, std::string& error);

}  // namespace poshost

#endif
