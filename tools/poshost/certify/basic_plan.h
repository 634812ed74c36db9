#ifndef POSHOST_CERTIFY_BASIC_PLAN_H
#define POSHOST_CERTIFY_BASIC_PLAN_H

// The built-in plan "basic": what every till of this protocol must handle
// (docs/certification.md shows it whole).

namespace poshost {

const char* BasicPlanText();

}  // namespace poshost

#endif
