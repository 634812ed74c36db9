#include "tools/poshost/rules/plan_table.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

namespace poshost {

PlanTable::PlanTable() {
    plans_["VF00"] = {0, 0, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    plans_["VF03"] = {0, 30, {2, 3}};
    plans_["VF06"] = {150, 45, {2, 3, 4, 5, 6}};
    plans_["VF12"] = {275, 60, {2, 3, 6, 9, 12}};
}

bool PlanTable::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("plans") ||
        !document.at("plans").is_object()) {
        error = path + " is not a plan table ({\"plans\": {...}})";
        return false;
    }
    std::map<std::string, VftPlan> plans;
    try {
        for (const auto& [code, entry] : document.at("plans").items()) {
            if (code.size() != 4) {
                error = "a VFT code has four characters: " + code;
                return false;
            }
            VftPlan plan;
            plan.rate = entry.value("rate", 0);
            plan.dayCount = entry.value("days", 0);
            plan.counts = entry.value("counts", std::vector<int>{});
            plans[code] = plan;
        }
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
    plans_ = plans;
    return true;
}

const VftPlan* PlanTable::Find(const std::string& vftcode) const {
    auto found = plans_.find(vftcode);
    return found == plans_.end() ? nullptr : &found->second;
}

bool AllowsCount(const VftPlan& plan, int count) {
    return std::find(plan.counts.begin(), plan.counts.end(), count) != plan.counts.end();
}

VftQuote Quote(const VftPlan& plan, int64_t amount, int count) {
    VftQuote quote;
    // Rates are in hundredths of a percent; both divisions round half up.
    quote.total = amount + (amount * plan.rate + 5000) / 10000;
    quote.instalment = count > 0 ? (quote.total * 2 + count) / (2 * count) : quote.total;
    return quote;
}

}  // namespace poshost
