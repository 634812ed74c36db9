/*
 * Builds the JSON view of a certification run and connects it to the HTTP routes. Each successful
 * answer, and each refused control, carries the whole view, built afresh from the run after any
 * control was applied, so a client needs no second request to see the result. The routes hold no
 * state besides the pointer to the run.
 */
#include "tools/poshost/console/certification_api.h"

#include <httplib.h>

#include <chrono>

#include "tools/poshost/console/console_json.h"

namespace poshost {
namespace {

// The result is subtracted from the view's deadline, so both have to count milliseconds since the
// epoch; a steady clock would not fit.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Reply(httplib::Response& res, int status, const nlohmann::json& document) {
    res.status = status;
    res.set_content(JsonText(document), "application/json");
}

}  // namespace

nlohmann::json CertificationJson(const CertificationRun& run) {
    // The view is taken once and used throughout, so that verdicts, state and current step belong
    // together. Its cases are read by the plan's index and must line up with the plan's.
    const CertificationView view = run.View();
    const CertificationPlan& plan = run.Plan();
    nlohmann::json cases = nlohmann::json::array();
    for (std::size_t i = 0; i < plan.cases.size(); ++i) {
        const PlanCase& p = plan.cases[i];
        const CaseRun& c = view.cases[i];
        cases.push_back({{"id", p.id},
                         {"title", p.title},
                         {"steps", p.steps.size()},
                         {"verdict", VerdictName(c.verdict)},
                         {"reasons", c.reasons}});
    }
    nlohmann::json document = {{"plan", plan.name},
                               {"title", plan.title},
                               {"state", view.state},
                               {"guided", run.Settings().drive.empty()},
                               {"host", run.Settings().hostAddress},
                               {"mid", plan.settings.mid},
                               {"tid", plan.settings.tid},
                               {"cases", cases}};
    // "current" is left out unless the run is running and has a case, so clients must expect it to
    // be missing.
    if (view.currentCase >= 0 && view.state == "running") {
        const PlanCase& p = plan.cases[static_cast<std::size_t>(view.currentCase)];
        nlohmann::json inputs = nlohmann::json::object();
        // What the person types at the till: the plan's published test card
        // and its test expiry and CVV2, as the test card table shows them.
        for (const auto& input : view.inputs) inputs[input.first] = input.second;
        // Negative once the deadline has passed; it is then sent as 0.
        const int64_t left = view.deadlineMs - NowMs();
        // "index" counts from 0 but "step" from 1. Before the first step currentStep is -1, which
        // gives step 0 and an empty action.
        document["current"] = {
            {"case", p.id},
            {"index", view.currentCase},
            {"step", view.currentStep + 1},
            {"steps", p.steps.size()},
            {"action", view.currentStep >= 0
                           ? p.steps[static_cast<std::size_t>(view.currentStep)].action
                           : ""},
            {"instruction", view.instruction},
            {"inputs", inputs},
            {"remaining_ms", left < 0 ? 0 : left}};
    }
    return document;
}

// The handlers keep the bare pointer, so a run that is given must outlive the server's use of
// these routes.
void AddCertificationRoutes(httplib::Server& server, CertificationRun* run) {
    using httplib::Request;
    using httplib::Response;
    server.Get("/api/certification", [run](const Request&, Response& res) {
        if (!run) return Reply(res, 404, {{"error", "no certification runs on this host"}});
        Reply(res, 200, CertificationJson(*run));
    });
    server.Post(R"(/api/certification/(start|skip|abort))",
                [run](const Request& req, Response& res) {
                    if (!run)
                        return Reply(res, 404, {{"error", "no certification runs on this host"}});
                    const std::string control = req.matches[1];
                    // The route's pattern admits only three words, so the last branch can only be
                    // "abort". Another control needs a change in both places.
                    const bool done = control == "start"  ? run->Start()
                                      : control == "skip" ? run->Skip()
                                                          : run->Abort();
                    if (!done)
                        return Reply(res, 409,
                                     {{"error", "cannot " + control + " now"},
                                      {"certification", CertificationJson(*run)}});
                    Reply(res, 200, CertificationJson(*run));
                });
}

}  // namespace poshost
