#ifndef POSHOST_PLAN_TABLE_H
#define POSHOST_PLAN_TABLE_H

// The VFT plans the host offers, by four-character VFT code: the plan's rate
// (in hundredths of a percent), its day count and the instalment counts it
// allows; and the arithmetic of a plan for an amount.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace poshost {

struct VftPlan {
    int rate = 0;      // hundredths of a percent: 150 is 1.50 %
    int dayCount = 0;  // days
    std::vector<int> counts;
};

struct VftQuote {
    int64_t total = 0;       // amount plus the plan's rate
    int64_t instalment = 0;  // total / count, rounded half up
};

class PlanTable {
  public:
    // The built-in plans VF03, VF06, VF12 and VF00.
    PlanTable();
    // {"plans": {"VF03": {"rate": 0, "days": 30, "counts": [2, 3]}, ...}}
    // replaces the built-in plans; false with a reason.
    bool LoadFile(const std::string& path, std::string& error);

    // Null when the code is unknown.
    const VftPlan* Find(const std::string& vftcode) const;

  private:
    std::map<std::string, VftPlan> plans_;
};

bool AllowsCount(const VftPlan& plan, int count);
VftQuote Quote(const VftPlan& plan, int64_t amount, int count);

}  // namespace poshost

#endif
