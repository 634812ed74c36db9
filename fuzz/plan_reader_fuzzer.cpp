// The certification plan reader on any text (a plan file is outside input):
// the first byte is the seeds' selector and is skipped, the rest is the
// plan's YAML. What must hold: nothing throws, and a refusal names the line
// it stands on ("fuzz:N: ...").

#include <cstdint>
#include <string>

#include "tools/poshost/certify/plan_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    poshost::CertificationPlan plan;
    std::string error;
    if (poshost::ReadPlanText(text, "fuzz", plan, error)) {
        if (plan.cases.empty() || plan.text != text) __builtin_trap();
    } else {
        const std::size_t colon = error.find(':', 5);
        if (error.compare(0, 5, "fuzz:") != 0 || colon == std::string::npos || colon == 5)
            __builtin_trap();
        for (std::size_t i = 5; i < colon; ++i)
            if (error[i] < '0' || error[i] > '9') __builtin_trap();
    }
    return 0;
}
