/*
 * Runs a certification plan against the live host and gives each case a verdict. Run takes the
 * cases in order; RunCase switches the case's host rules on, runs its steps and removes the rules
 * again; RunStep works out the step's inputs, has a driving command or a person act on them,
 * collects the requests from the transaction feed and hands them to JudgeStep. Start, Skip, Abort
 * and View work on view_ and cases_ under mutex_, which the run also holds when it updates them.
 * Results are built in local copies and published to cases_, where later steps look up the
 * approvals they refer to.
 */
#include "tools/poshost/certify/certification_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <thread>

#include "tools/poshost/server/card_privacy.h"

// POSIX leaves it to the program to declare environ; RunDriveCommand copies it for the child.
extern char** environ;

namespace poshost {
namespace {

// Wall clock time, because RunStep compares it with the times in the transaction records.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Twelve digits in UTC: 2026-12-24 11:02:12 gives 261224110212. It is taken once per run and sets
// the order ids of one run apart from those of another.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d%H%M%S", &utc);
    return text;
}

// Actions that take the card with its expiry date (and CVV2 where posctl
// asks for one), and those that take the card number only.
bool TakesExpiry(const std::string& action) {
    return action == "sale" || action == "auth" || action == "point-usage" ||
           action == "point-inquiry" || action == "vft-sale";
}
bool TakesCvc(const std::string& action) {
    return action == "sale" || action == "auth" || action == "vft-sale";
}
// The sale-like test knows message names only, so the action is translated first; an unknown
// action becomes "" and counts as not sale-like.
bool IsSaleLikeAction(const std::string& action) {
    return IsSaleLikeMessage(MessageOfAction(action));
}

std::string Padded(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

}  // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pending:
            return "pending";
        case Verdict::Running:
            return "running";
        case Verdict::Passed:
            return "passed";
        case Verdict::Failed:
            return "failed";
        case Verdict::Skipped:
            return "skipped";
        case Verdict::Error:
            return "error";
    }
    return "error";
}

// cases_ gets one entry per planned case at once, so that an index means the same case in both
// lists. Without a console nobody calls Start, and the state begins as "running".
CertificationRun::CertificationRun(const CertificationPlan& plan,
                                   const CertificationSettings& settings, Scenario& scenario,
                                   const TransactionFeed& feed)
    : plan_(plan), settings_(settings), scenario_(scenario), feed_(feed) {
    memory_.mid = plan_.settings.mid;
    memory_.tid = plan_.settings.tid;
    cases_.resize(plan_.cases.size());
    view_.state = settings_.console ? "waiting" : "running";
}

// Shortens or stretches the plan's times for the whole run: at a timeScale of 0.1 an answer wait
// of 15000 ms becomes 1500.
int64_t CertificationRun::Scaled(int ms) const {
    return static_cast<int64_t>(std::llround(ms * settings_.timeScale));
}

// Goes further than Abort: stop_ also makes RunDriveCommand kill a command that is still running,
// whereas after Abort the command goes on to its end or its limit.
void CertificationRun::Stop() {
    stop_ = true;
    abort_ = true;
    changed_.notify_all();
}

bool CertificationRun::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_ || !settings_.console) return false;
    started_ = true;
    changed_.notify_all();
    return true;
}

// Accepted only while a case is current. A guided step notices it at once; a driven step only
// after its command has ended. RunCase clears the flag when the next case begins.
bool CertificationRun::Skip() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (view_.state != "running" || view_.currentCase < 0) return false;
    skip_ = true;
    changed_.notify_all();
    return true;
}

bool CertificationRun::Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (view_.state == "finished" || view_.state == "aborted") return false;
    abort_ = true;
    started_ = true;  // a run aborted before Start ends too
    changed_.notify_all();
    return true;
}

// view_ itself holds no up-to-date cases; they are filled in from cases_ here, under the same
// lock, so both parts of the copy belong together.
CertificationView CertificationRun::View() const {
    std::lock_guard<std::mutex> lock(mutex_);
    CertificationView view = view_;
    view.cases = cases_;
    return view;
}

std::vector<CaseRun> CertificationRun::Cases() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cases_;
}

// Gives the current step's requests in order of id, one record for each. seenVersion_ moves on
// only at the end of a step, so each poll returns the full set again, with unfinished records
// replaced by their newer state. A late change to a request of an earlier step is dropped by the
// id test.
std::vector<TransactionRecord> CertificationRun::NewRequests(uint64_t lastId) {
    std::map<uint64_t, TransactionRecord> latest;
    // Read before ChangedSince: a change that arrives between the two calls then lies after this
    // mark and is seen again in the next step. The other way round it could be lost.
    collectedVersion_ = feed_.Version();
    for (TransactionRecord& record : feed_.ChangedSince(seenVersion_, 1u << 20))
        if (record.id > lastId) latest[record.id] = std::move(record);
    std::vector<TransactionRecord> requests;
    for (auto& entry : latest) requests.push_back(std::move(entry.second));
    return requests;
}

// Returns 0 when each case passed or was skipped, and 1 otherwise; an aborted run gives 1 whatever
// its verdicts.
int CertificationRun::Run() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (settings_.console) changed_.wait(lock, [this] { return started_ || stop_.load(); });
        view_.state = "running";
    }
    startMs_ = NowMs();
    stamp_ = Stamp();
    // Marks where the feed stands now, so that transactions from before the run are not taken for
    // answers to its first step.
    seenVersion_ = feed_.Version();
    for (const TransactionRecord& record : feed_.Newest(1)) lastId_ = record.id;
    for (std::size_t i = 0; i < plan_.cases.size(); ++i) {
        if (abort_) {
            std::lock_guard<std::mutex> lock(mutex_);
            cases_[i].verdict = Verdict::Skipped;
            cases_[i].reasons.push_back("the run was aborted");
            continue;
        }
        RunCase(i);
    }
    endMs_ = NowMs();
    bool good = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        view_.state = abort_ ? "aborted" : "finished";
        view_.currentCase = -1;
        view_.currentStep = -1;
        view_.instruction.clear();
        view_.inputs.clear();
        for (const CaseRun& c : cases_)
            good = good && (c.verdict == Verdict::Passed || c.verdict == Verdict::Skipped);
    }
    if (abort_) good = false;
    return good ? 0 : 1;
}

// Runs one case and settles its verdict. A step that fails its judgement does not end the case, as
// the steps after it may still run; a step with an error, a skip or an abort does.
void CertificationRun::RunCase(std::size_t index) {
    const PlanCase& planned = plan_.cases[index];
    CaseRun run;
    run.startMs = NowMs();
    if (planned.needsEnvelope && !settings_.envelope) {
        run.verdict = Verdict::Skipped;
        run.reasons.push_back("the run is plain; the case needs the secure envelope");
        run.endMs = run.startMs;
        std::cerr << "certification: " << planned.id << " skipped (" << run.reasons.front()
                  << ")\n";
        std::lock_guard<std::mutex> lock(mutex_);
        cases_[index] = run;
        return;
    }
    if (!settings_.drive.empty() || !settings_.console)
        std::cerr << "certification: case " << index + 1 << "/" << plan_.cases.size() << " "
                  << planned.id << ": " << planned.title << "\n";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        run.verdict = Verdict::Running;
        cases_[index] = run;
        view_.currentCase = static_cast<int>(index);
        skip_ = false;
    }
    std::vector<int> ruleIds;
    // The rule is copied so that scaling its delay leaves the plan as it was read. A negative
    // delay is not scaled.
    for (OutcomeRule rule : planned.hostRules) {
        if (rule.outcome.delayMs >= 0)
            rule.outcome.delayMs = static_cast<int>(Scaled(rule.outcome.delayMs));
        ruleIds.push_back(scenario_.AddRuntimeRule(rule));
    }
    bool failed = false, broken = false;
    for (std::size_t s = 0; s < planned.steps.size(); ++s) {
        StepRun step;
        const bool went = RunStep(index, s, step);
        const std::string place = "step " + std::to_string(s + 1) + " (" + step.action + "): ";
        for (const std::string& failure : step.judged.failures)
            run.reasons.push_back(place + failure);
        if (!step.error.empty()) run.reasons.push_back(place + step.error);
        // failed means that the till did something wrong; broken means that the step could not be
        // carried out, for instance because its command ran too long. A step can be both, and
        // failed then wins below.
        failed = failed || !step.judged.failures.empty();
        broken = broken || !step.error.empty();
        run.steps.push_back(std::move(step));
        {
            // Must happen before the next step runs: a step with a refer entry reads the host log
            // key and authorisation code of the earlier step from cases_.
            std::lock_guard<std::mutex> lock(mutex_);
            cases_[index].steps = run.steps;
            cases_[index].reasons = run.reasons;
        }
        if (!went || skip_ || abort_) break;
    }
    // Each way out of the loop passes here, so the faults of this case cannot reach the next one.
    for (int id : ruleIds) scenario_.RemoveRuntimeRule(id);
    run.endMs = NowMs();
    // A skip outweighs failures already found. An abort does not: a case that had failed by then
    // stays failed, and only one without a failure becomes an error.
    if (skip_ || (abort_ && !failed)) {
        run.verdict = abort_ ? Verdict::Error : Verdict::Skipped;
        run.reasons.push_back(abort_ ? "the run was aborted during the case"
                                     : "skipped from the console");
    } else if (failed) {
        run.verdict = Verdict::Failed;
    } else if (broken) {
        run.verdict = Verdict::Error;
    } else {
        run.verdict = Verdict::Passed;
    }
    // A passed case that needs the envelope fails after all if a request came in another mode. The
    // inner verdict test lets only the first such request add a reason.
    if (planned.needsEnvelope && run.verdict == Verdict::Passed)
        for (const StepRun& step : run.steps)
            for (const TransactionRecord& r : step.requests)
                if (r.mode != "envelope" && run.verdict == Verdict::Passed) {
                    run.verdict = Verdict::Failed;
                    run.reasons.push_back("the " + r.kind + " came in the plain mode");
                }
    if (!settings_.drive.empty() || !settings_.console) {
        std::cerr << "certification: " << planned.id << " " << VerdictName(run.verdict) << "\n";
        for (const std::string& reason : run.reasons) std::cerr << "  " << reason << "\n";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    cases_[index] = std::move(run);
}

// Carries out one step and fills in its evidence. Returns false when the case cannot go on: the
// step had an error, or the run was skipped or aborted. Failures of judgement alone still return
// true.
bool CertificationRun::RunStep(std::size_t caseIndex, std::size_t stepIndex, StepRun& step) {
    const PlanCase& planned = plan_.cases[caseIndex];
    const PlanStep& p = planned.steps[stepIndex];
    const PlanSettings& settings = plan_.settings;
    step.action = p.action;
    StepInputs& in = step.inputs;
    // Case 1, step 2 of a run stamped 261224110212 gets CERT261224110212C001S002, 24 characters,
    // so no two steps of a run share an order id.
    if (IsSaleLikeAction(p.action))
        in.orderId = "CERT" + stamp_ + "C" + Padded(static_cast<int>(caseIndex + 1)) + "S" +
                     Padded(static_cast<int>(stepIndex + 1));
    if (!p.refer.empty()) {
        const StepRun* referred = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = 0; i < stepIndex; ++i)
                if (planned.steps[i].id == p.refer) referred = &cases_[caseIndex].steps[i];
            if (referred) {
                in.hostlogkey = referred->judged.hostlogkey;
                in.authcode = referred->judged.authcode;
                in.referredAmount = referred->judged.amount;
            }
        }
        // An empty host log key is the sign that the earlier step got no approval. The step ends
        // here, before anything is asked of the till.
        if (!referred || in.hostlogkey.empty()) {
            step.error = "step '" + p.refer + "' was not approved: nothing to refer to";
            return false;
        }
    }

    // The variables of the step: the driving command's environment, and
    // what the person at the till types (the card masked in the evidence).
    std::vector<std::pair<std::string, std::string>> env = {
        {"CERT_HOST", settings_.hostName},
        {"CERT_PORT", settings_.hostPort},
        {"CERT_MID", settings.mid},
        {"CERT_TID", settings.tid},
        {"CERT_MODE", settings_.envelope ? "envelope" : "plain"},
        {"CERT_ANSWER_WAIT_MS", std::to_string(Scaled(settings.answerWaitMs))},
        {"CERT_CASE", planned.id},
        {"CERT_STEP", p.action},
    };
    std::vector<std::pair<std::string, std::string>> inputs;
    // Puts a value in three places: the command's environment, the inputs shown to the person at
    // the till, and the evidence, which gets the shown form instead. Empty values are left out of
    // all three.
    auto add = [&](const char* name, const std::string& value, const std::string& shown) {
        if (value.empty()) return;
        env.emplace_back(name, value);
        inputs.emplace_back(name, value);
        step.shown.emplace_back(name, shown);
    };
    add("CERT_CARD", p.card, MaskCardNumber(p.card));
    if (TakesExpiry(p.action)) add("CERT_EXPIRY", settings.expiry, "(not shown)");
    if (TakesCvc(p.action)) add("CERT_CVC", settings.cvc, "(not shown)");
    // A negative amount means that the plan gives none; zero is a real amount and is passed on.
    if (p.amount >= 0) add("CERT_AMOUNT", std::to_string(p.amount), std::to_string(p.amount));
    add("CERT_ORDERID", in.orderId, in.orderId);
    add("CERT_HOSTLOGKEY", in.hostlogkey, in.hostlogkey);
    add("CERT_AUTHCODE", in.authcode, in.authcode);
    add("CERT_INSTALMENTS", p.instalments, p.instalments);
    add("CERT_VFTCODE", p.vftcode, p.vftcode);
    add("CERT_KOICODE", p.koicode, p.koicode);
    add("CERT_TRANCODE", p.trancode, p.trancode);

    // The longest the step may take: its limits one after another, the
    // till's answer wait, and the guided quiet time.
    int64_t limitMs = Scaled(settings.answerWaitMs);
    // The limits add up because a reversal is timed from the lost answer, not from the start. Two
    // requests of 30000 ms after an answer wait of 15000 allow 75000 ms at a scale of 1.
    for (const ExpectedRequest& e : p.expect) limitMs += Scaled(e.withinMs);
    in.startMs = NowMs();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        view_.currentStep = static_cast<int>(stepIndex);
        view_.instruction = planned.instruction;
        view_.inputs = inputs;
        view_.deadlineMs = in.startMs + limitMs;
    }
    if (settings_.drive.empty() && !settings_.console) {
        std::cerr << "certification: step " << stepIndex + 1 << "/" << planned.steps.size() << ": "
                  << p.action << "; " << planned.instruction << "\n";
        for (const auto& input : inputs)
            std::cerr << "  " << input.first << "=" << input.second << "\n";
        std::cerr << "  within " << SecondsText(limitMs) << "\n";
    }

    if (!settings_.drive.empty()) {
        // The command gets ten seconds more than the step, not scaled, to start and to end. An
        // exit status other than -1 and -2 is only recorded: the verdict rests on the requests
        // that the host saw.
        step.exitStatus = RunDriveCommand(env, limitMs + 10000);
        if (step.exitStatus == -2)
            step.error = "the driving command did not end within " + SecondsText(limitMs + 10000) +
                         "; it was stopped";
        else if (step.exitStatus == -1)
            step.error = "the driving command could not be started";
        // A silent connection is finished when the host sees the till close
        // it, a moment after the till has ended.
        const int64_t waitUntil = NowMs() + 2000;
        // Ends as soon as no request is open, at once if none came, and after two seconds in any
        // case.
        for (;;) {
            step.requests = NewRequests(lastId_);
            bool finished = true;
            for (const TransactionRecord& r : step.requests) finished = finished && r.finished;
            if (finished || NowMs() >= waitUntil) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        // Guided: the step ends when every expected request has come and the
        // till has been quiet for the settle time, or at its limit.
        const int64_t settle = Scaled(settings.settleMs);
        const int64_t deadline = in.startMs + limitMs + settle;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Sets the polling pace of 100 ms, while a skip or an abort wakes it early.
                changed_.wait_for(lock, std::chrono::milliseconds(100),
                                  [this] { return skip_.load() || abort_.load(); });
            }
            if (skip_ || abort_) break;
            step.requests = NewRequests(lastId_);
            // The step is judged anew at each poll, so JudgeStep works on a copy of the memory.
            // Only the final judgement below may touch memory_, or one request would be noted many
            // times.
            RunMemory trial = memory_;
            const StepJudgement judged =
                JudgeStep(p, in, step.requests, settings_.timeScale, planned.id, trial);
            int64_t last = in.startMs;
            bool finished = true;
            for (const TransactionRecord& r : step.requests) {
                // The moment the request ended: its start plus its duration, turned from
                // microseconds into milliseconds. The quiet time counts from the latest of these,
                // or from the step's start if there are none.
                last = std::max(last, r.timeMs + r.elapsedUs / 1000);
                finished = finished && r.finished;
            }
            const int64_t now = NowMs();
            if ((judged.complete && finished && now - last >= settle) || now >= deadline) break;
        }
        // Fetched once more for what came since the last poll, also when the step was cut short.
        step.requests = NewRequests(lastId_);
    }
    // Both marks move on even after a skip or an abort, so that the requests of this step are not
    // counted for the next one.
    for (const TransactionRecord& r : step.requests) lastId_ = std::max(lastId_, r.id);
    seenVersion_ = collectedVersion_;
    // A step cut short by Skip or Abort gets no verdict of its own.
    if (skip_ || abort_) {
        step.endMs = NowMs();
        return false;
    }
    step.judged =
        JudgeStep(p, in, step.requests, settings_.timeScale,
                  "case " + planned.id + " step " + std::to_string(stepIndex + 1), memory_);
    step.endMs = NowMs();
    return step.error.empty() && !(skip_ || abort_);
}

// Runs the command through the shell and waits for it. Returns its exit status, 128 plus the
// signal number if a signal ended it, -1 if it could not be started or waited for, and -2 if it
// was killed at the limit or by Stop.
int CertificationRun::RunDriveCommand(const std::vector<std::pair<std::string, std::string>>& env,
                                      int64_t limitMs) {
    // The process's environment with the step's variables over it; made
    // before the spawn, as nothing may be allocated between fork and exec.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // Tests for a prefix. The "=" belongs to it, since CERT_HOST alone would also match
        // CERT_HOSTLOGKEY.
        for (const auto& v : env) replaced = replaced || entry.rfind(v.first + "=", 0) == 0;
        if (!replaced) entries.push_back(entry);
    }
    for (const auto& v : env) entries.push_back(v.first + "=" + v.second);
    std::vector<char*> envp;
    // These pointers lead into the strings of entries, which must not grow or change until the
    // spawn is done.
    for (std::string& entry : entries) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string command = settings_.drive;
    char shell[] = "/bin/sh", flag[] = "-c";
    char* argv[] = {shell, flag, &command[0], nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The shell gets a process group of its own, numbered like its pid, so that kill(-pid) reaches
    // the programs it started and not the host.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The till's output goes to standard error: standard output keeps only
    // the host's address lines.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // These copies hold the card number, expiry date and CVC of the step; they are overwritten
    // once the spawn has returned and envp is no longer read.
    for (std::string& entry : entries) std::fill(entry.begin(), entry.end(), '\0');
    // posix_spawn returns the error number itself. A command that the shell cannot find does not
    // show here but as the shell's exit status 127.
    if (spawned != 0) return -1;

    const int64_t deadline = NowMs() + limitMs;
    int status = 0;
    for (;;) {
        // WNOHANG keeps the wait from blocking, so the limit and stop_ are looked at about every
        // 10 ms.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) return -1;
        if (NowMs() >= deadline || stop_) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);  // whatever the command left running
    // A shell ended by SIGTERM, signal 15, gives 143. Neither form is negative, so they cannot be
    // mistaken for -1 or -2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace poshost
