#ifndef POSHOST_CERTIFY_CERTIFICATION_RUN_H
#define POSHOST_CERTIFY_CERTIFICATION_RUN_H

// Runs a plan's cases in order against the host that serves the till: for
// each case its host rules go into force, each step is started (by the
// driving command, or by the person at the till following the instruction),
// the requests the host saw during it are judged, and the case gets its
// verdict. Guided from the console, Start, Skip and Abort steer the run.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/poshost/certify/certification_plan.h"
#include "tools/poshost/certify/request_judge.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/transaction_feed.h"

namespace poshost {

struct CertificationSettings {
    std::string planSource;  // "basic" or the plan file's path
    std::string drive;       // the command for each step; empty: guided
    bool console = false;    // guided from the console (waits for Start)
    bool envelope = false;   // the till runs in the secure envelope
    double timeScale = 1.0;  // multiplies every wait and limit of the plan
    std::string hostAddress, hostName, hostPort;
};

enum class Verdict { Pending, Running, Passed, Failed, Skipped, Error };
const char* VerdictName(Verdict verdict);

// One step as it ran: what it asked for and what came.
struct StepRun {
    std::string action;
    StepInputs inputs;
    std::vector<std::pair<std::string, std::string>> shown;  // the inputs, card masked
    std::vector<TransactionRecord> requests;
    StepJudgement judged;  // its failures, and what later steps refer to
    std::string error;     // the step could not run as planned
    int64_t endMs = 0;
    int exitStatus = -1;  // of the driving command
};

struct CaseRun {
    Verdict verdict = Verdict::Pending;
    std::vector<std::string> reasons;
    int64_t startMs = 0, endMs = 0;
    std::vector<StepRun> steps;
};

// What the console shows of a guided run.
struct CertificationView {
    std::string state;  // waiting, running, finished, aborted
    int currentCase = -1;
    int currentStep = -1;
    std::string instruction;
    std::vector<std::pair<std::string, std::string>> inputs;  // to type, as the person sees them
    int64_t deadlineMs = 0;                                   // the step's time limit
    std::vector<CaseRun> cases;
};

class CertificationRun {
  public:
    CertificationRun(const CertificationPlan& plan, const CertificationSettings& settings,
                     Scenario& scenario, const TransactionFeed& feed);

    // Runs every case; 0 when none failed or ended in error, else 1.
    int Run();
    // Ends the run at the next check: a stop signal.
    void Stop();

    // The console's controls; false when they do not apply now.
    bool Start();
    bool Skip();
    bool Abort();
    CertificationView View() const;

    const CertificationPlan& Plan() const { return plan_; }
    const CertificationSettings& Settings() const { return settings_; }
    std::vector<CaseRun> Cases() const;
    int64_t StartMs() const { return startMs_; }
    int64_t EndMs() const { return endMs_; }

  private:
    void RunCase(std::size_t index);
    // Runs one step and fills its record; false when the case cannot go on.
    bool RunStep(std::size_t caseIndex, std::size_t stepIndex, StepRun& step);
    int RunDriveCommand(const std::vector<std::pair<std::string, std::string>>& environment,
                        int64_t limitMs);
    // The requests after the run's last one, latest version of each: of
    // the records changed since the last step ended.
    std::vector<TransactionRecord> NewRequests(uint64_t lastId);
    int64_t Scaled(int ms) const;

    const CertificationPlan plan_;
    const CertificationSettings settings_;
    Scenario& scenario_;
    const TransactionFeed& feed_;
    RunMemory memory_;
    std::string stamp_;  // YYMMDDHHMMSS of the start, in the order ids
    uint64_t lastId_ = 0;
    uint64_t seenVersion_ = 0;       // the feed's version when the last step ended
    uint64_t collectedVersion_ = 0;  // and before the newest collection
    int64_t startMs_ = 0, endMs_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CaseRun> cases_;
    CertificationView view_;
    bool started_ = false;
    std::atomic<bool> skip_{false}, abort_{false}, stop_{false};
};

}  // namespace poshost

#endif
