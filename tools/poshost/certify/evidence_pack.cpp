/*
 * Turns a certification run into the four files of its evidence pack. WriteEvidencePack takes one
 * copy of the case records, builds the JSON lines from it and hands the same copy to the JUnit and
 * HTML writers, so the files cannot disagree about a case. The settings and the totals come from
 * SettingsJson and Count, which these outputs share. Case records are matched to the plan's cases
 * by index, and step records to the plan's steps in the same way, so both lists must keep the
 * plan's order. Text goes through Escaped on its way into XML or HTML, and through the JSON
 * library's own quoting elsewhere.
 */
#include "tools/poshost/certify/evidence_pack.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace poshost {
namespace {

// Milliseconds since 1970 as UTC text with three decimals: 1500 gives 1970-01-01T00:00:01.500Z.
// The value must not be negative. A time that was never set is 0 and prints as the first instant
// of 1970, which is how a case that did not start shows in the evidence.
std::string IsoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, where gmtime would use a buffer shared between
    // threads.
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms % 1000));
    return full;
}

// Text for XML and HTML: the five special characters escaped, control bytes
// dropped (they cannot stand in XML 1.0).
std::string Escaped(const std::string& text) {
    std::string out;
    // The bytes are read as unsigned so that the parts of a UTF-8 character, 0x80 and above, pass
    // the test against 0x20 below. As signed characters they would be negative and get dropped.
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Newline and tab are kept because reasons and instructions can run over several
                // lines; a carriage return goes with the other control bytes.
                if (c >= 0x20 || c == '\n' || c == '\t') out += static_cast<char>(c);
        }
    }
    return out;
}

// One JSON value on one line: the indent of -1 adds no line breaks, and a newline inside a string
// is written as an escape. Bytes that are not valid UTF-8 become the replacement character; with
// the library's default handler, dump would throw and the whole pack would be lost to one odd
// field.
std::string Text(const nlohmann::json& document) {
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The list starts as an explicit array so that a message without fields gives [] rather than null.
// The fields keep the order they have in the record.
nlohmann::json FieldsJson(const std::vector<TracedField>& fields) {
    nlohmann::json list = nlohmann::json::array();
    for (const TracedField& f : fields)
        list.push_back(
            {{"name", f.name}, {"offset", f.offset}, {"width", f.width}, {"value", f.value}});
    return list;
}

// One request as a JSON object, without its type, case and step, which WriteEvidencePack adds
// because the record does not know them. Elapsed time goes from microseconds to milliseconds with
// its fraction kept, so 1500 becomes 1.5. The expiry entry tells the result of the check and not
// the date: empty stays empty, "month" is spelled out, and other results pass as they are.
nlohmann::json RequestJson(const TransactionRecord& r) {
    return {{"id", r.id},
            {"time", IsoTime(r.timeMs)},
            {"kind", r.kind},
            {"mode", r.mode},
            {"peer", r.peer},
            {"mid", r.mid},
            {"tid", r.tid},
            {"card", r.card},
            {"amount", r.amount},
            {"order_id", OrderIdOf(r)},
            {"result", r.result},
            {"code", r.code},
            {"text", r.text},
            {"fault", r.fault},
            {"rule", r.rule},
            {"delivery", r.delivery},
            {"library_result", r.expected},
            {"elapsed_ms", static_cast<double>(r.elapsedUs) / 1000.0},
            {"expiry", r.expiryCheck.empty()      ? ""
                       : r.expiryCheck == "month" ? "a YYMM month"
                                                  : r.expiryCheck},
            {"request", FieldsJson(r.request)},
            {"answer", FieldsJson(r.answer)}};
}

// Puts one expected request into words for the report. The limit is shown as it applies after
// scaling, with 0.5 added so that the cast rounds to the nearest millisecond: 1001 ms at a scale
// of 0.5 is 500.5 and becomes 501.
std::string ExpectationText(const ExpectedRequest& e, double scale) {
    const int64_t within = static_cast<int64_t>(e.withinMs * scale + 0.5);
    std::string text = e.message;
    // A negative amount means that the plan expects no particular one; 0 is a real amount and is
    // printed.
    if (e.amount >= 0) text += ", amount " + std::to_string(e.amount);
    if (e.card) text += ", the step's card";
    if (e.orderId) text += ", the step's order id";
    if (!e.reference.empty()) text += ", by " + e.reference;
    text += ", within " + SecondsText(within);
    text += e.afterLostAnswer ? " of the lost answer" : " of the step's start";
    return text;
}

// The lines for one step, expected requests first and forbidden behaviour after them. A forbidden
// behaviour with a limit of 0 holds for the whole step. The lines are plain text, so the caller
// must escape them before they go into HTML.
std::vector<std::string> StepExpectations(const PlanStep& step, double scale) {
    std::vector<std::string> lines;
    for (const ExpectedRequest& e : step.expect)
        lines.push_back("expects " + ExpectationText(e, scale));
    for (const ForbiddenBehaviour& f : step.forbid)
        lines.push_back(std::string("must not: ") + ForbiddenName(f.behaviour) +
                        (f.withinMs > 0 ? " within " + SecondsText(static_cast<int64_t>(
                                                           f.withinMs * scale + 0.5))
                                        : " during the step"));
    return lines;
}

// The run's settings as one flat object, used for the JUnit properties, the report's first table,
// the first evidence line and run.json; a key added here appears in these four places. The library
// sorts an object's keys, so they come out alphabetically and not in the order below. The plan's
// card, expiry and cvc settings are left out and must stay out.
nlohmann::json SettingsJson(const CertificationRun& run) {
    const CertificationSettings& s = run.Settings();
    const PlanSettings& p = run.Plan().settings;
    return {{"plan", run.Plan().name},
            {"plan_source", s.planSource},
            {"plan_sha256", PlanDigest(run.Plan().text)},
            {"poshost_version", POSCOMM_VERSION_STRING},
            {"host", s.hostAddress},
            {"mode", s.envelope ? "envelope" : "plain"},
            {"driven_by", s.drive.empty()
                              ? (s.console ? "the console (guided)" : "standard error (guided)")
                              : s.drive},
            {"time_scale", s.timeScale},
            {"mid", p.mid},
            {"tid", p.tid},
            {"answer_wait_ms", p.answerWaitMs},
            {"step_limit_ms", p.stepLimitMs},
            {"started", IsoTime(run.StartMs())},
            {"ended", IsoTime(run.EndMs())}};
}

// The four counts add up to the number of cases, since Count puts each verdict into exactly one of
// them.
struct Totals {
    int passed = 0, failed = 0, skipped = 0, errors = 0;
};

Totals Count(const std::vector<CaseRun>& cases) {
    Totals t;
    for (const CaseRun& c : cases) {
        if (c.verdict == Verdict::Passed) ++t.passed;
        if (c.verdict == Verdict::Failed) ++t.failed;
        if (c.verdict == Verdict::Skipped) ++t.skipped;
        // A case still pending or running when the pack is written counts as an error, so a run
        // that was cut short cannot look passed. Three passed, one failed and one never started
        // give 3, 1, 0 and 1 here.
        if (c.verdict == Verdict::Error || c.verdict == Verdict::Pending ||
            c.verdict == Verdict::Running)
            ++t.errors;
    }
    return t;
}

// Builds the JUnit document with a single suite, which is why the outer element and the suite
// carry the same counts and time.
std::string JunitXml(const CertificationRun& run, const std::vector<CaseRun>& cases) {
    const Totals t = Count(cases);
    const CertificationPlan& plan = run.Plan();
    std::ostringstream x;
    char seconds[32];
    // Dividing by 1000.0 keeps the fraction: 12345 ms is written as 12.345. The buffer is used
    // again for each case below, after the run's value has gone into the stream.
    std::snprintf(seconds, sizeof seconds, "%.3f", (run.EndMs() - run.StartMs()) / 1000.0);
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x << "<testsuites name=\"poshost certification\" tests=\"" << cases.size() << "\" failures=\""
      << t.failed << "\" errors=\"" << t.errors << "\" skipped=\"" << t.skipped << "\" time=\""
      << seconds << "\">\n";
    x << "  <testsuite name=\"" << Escaped(plan.name) << "\" tests=\"" << cases.size()
      << "\" failures=\"" << t.failed << "\" errors=\"" << t.errors << "\" skipped=\"" << t.skipped
      << "\" time=\"" << seconds << "\" timestamp=\"" << IsoTime(run.StartMs()) << "\">\n";
    x << "    <properties>\n";
    const nlohmann::json settings = SettingsJson(run);
    // A string setting is taken as its bare text, because dump would put JSON quotes around it;
    // numbers are dumped.
    for (const auto& item : settings.items())
        x << "      <property name=\"" << Escaped(item.key()) << "\" value=\""
          << Escaped(item.value().is_string() ? item.value().get<std::string>()
                                              : item.value().dump())
          << "\"/>\n";
    x << "    </properties>\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseRun& c = cases[i];
        const PlanCase& p = plan.cases[i];
        // A case that never started has both times at 0 and gets 0.000.
        std::snprintf(seconds, sizeof seconds, "%.3f", (c.endMs - c.startMs) / 1000.0);
        x << "    <testcase classname=\"" << Escaped(plan.name) << "\" name=\"" << Escaped(p.id)
          << "\" time=\"" << seconds << "\">\n";
        std::string reasons;
        for (const std::string& reason : c.reasons) reasons += reason + "\n";
        // The first reason becomes the short message attribute, while the body of a failure or an
        // error lists the reasons one a line.
        const std::string first = c.reasons.empty() ? "" : c.reasons.front();
        // A passed case gets no element of its own, which JUnit readers take as success. What is
        // neither failed, skipped nor passed ends in the last branch, where a pending case without
        // a reason gets a message of its own.
        if (c.verdict == Verdict::Failed)
            x << "      <failure message=\"" << Escaped(first) << "\" type=\"certification\">"
              << Escaped(reasons) << "</failure>\n";
        else if (c.verdict == Verdict::Skipped)
            x << "      <skipped message=\"" << Escaped(first) << "\"/>\n";
        else if (c.verdict != Verdict::Passed)
            x << "      <error message=\""
              << Escaped(first.empty() ? "the case did not end" : first) << "\">"
              << Escaped(reasons) << "</error>\n";
        x << "      <system-out>" << Escaped(p.title + "\n" + p.instruction) << "</system-out>\n";
        x << "    </testcase>\n";
    }
    x << "  </testsuite>\n</testsuites>\n";
    return x.str();
}

// The caption is written unescaped, so it must be a literal that is valid HTML, as the two in
// ReportHtml are. Names and values come from the messages and are escaped.
void FieldTable(std::ostringstream& h, const char* caption,
                const std::vector<TracedField>& fields) {
    h << "<table class=\"fields\"><caption>" << caption
      << "</caption><tr><th>field</th><th>offset</th><th>width</th><th>value</th></tr>";
    for (const TracedField& f : fields)
        h << "<tr><td>" << Escaped(f.name) << "</td><td>" << f.offset << "</td><td>" << f.width
          << "</td><td><code>" << Escaped(f.value) << "</code></td></tr>";
    h << "</table>";
}

// Builds the page in two passes over the cases: a summary table whose rows link to "#case-" and
// the id, then a section a case that carries the same id. The links depend on case ids being
// unique, which ReadPlanText enforces. Styles are inline so that the page needs no other file.
std::string ReportHtml(const CertificationRun& run, const std::vector<CaseRun>& cases) {
    const Totals t = Count(cases);
    const CertificationPlan& plan = run.Plan();
    const nlohmann::json settings = SettingsJson(run);
    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      << "<title>Certification report: " << Escaped(plan.name) << "</title><style>"
      << "body{font:14px/1.45 system-ui,sans-serif;margin:2em auto;max-width:70em;color:#222}"
      << "table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ccc;padding:.2em "
         ".5em;text-align:left;vertical-align:top}"
      << "caption{text-align:left;font-weight:600;padding:.3em 0}"
      << ".passed{color:#0a6b2d}.failed{color:#b00020}.skipped{color:#777}.error{color:#a35c00}"
      << ".verdict{font-weight:700;text-transform:uppercase}"
      << "section.case{border-top:2px solid #ddd;margin-top:1.5em}"
      << "details{margin:.3em 0 .6em 1em}code{font-family:ui-monospace,monospace}"
      << "table.fields td:nth-child(2),table.fields td:nth-child(3){text-align:right}"
      << "</style></head><body>\n";
    h << "<h1>Certification report: " << Escaped(plan.name) << "</h1>\n";
    if (!plan.title.empty()) h << "<p>" << Escaped(plan.title) << "</p>\n";
    // Skipped cases do not spoil the result: eight passed and two skipped still read "Passed".
    const bool good = t.failed == 0 && t.errors == 0;
    h << "<p class=\"verdict " << (good ? "passed" : "failed") << "\">"
      << (good ? "Passed" : "Not passed") << ": " << t.passed << " passed, " << t.failed
      << " failed, " << t.skipped << " skipped, " << t.errors << " in error, of " << cases.size()
      << " cases</p>\n";
    h << "<table><caption>Run</caption>";
    for (const auto& item : settings.items())
        h << "<tr><th>" << Escaped(item.key()) << "</th><td>"
          << Escaped(item.value().is_string() ? item.value().get<std::string>()
                                              : item.value().dump())
          << "</td></tr>";
    h << "</table>\n<table><caption>Cases</caption><tr><th>#</th><th>case</th><th>title</th>"
         "<th>verdict</th><th>reason</th></tr>";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The verdict's name serves both as the text and as the CSS class. The style block gives a
        // colour to passed, failed, skipped and error, so a new or renamed verdict needs its own
        // rule there.
        const char* verdict = VerdictName(cases[i].verdict);
        h << "<tr><td>" << i + 1 << "</td><td><a href=\"#case-" << Escaped(plan.cases[i].id)
          << "\">" << Escaped(plan.cases[i].id) << "</a></td><td>" << Escaped(plan.cases[i].title)
          << "</td><td class=\"verdict " << verdict << "\">" << verdict << "</td><td>"
          << Escaped(cases[i].reasons.empty() ? "" : cases[i].reasons.front()) << "</td></tr>";
    }
    h << "</table>\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseRun& c = cases[i];
        const PlanCase& p = plan.cases[i];
        const char* verdict = VerdictName(c.verdict);
        h << "<section class=\"case\" id=\"case-" << Escaped(p.id) << "\"><h2>" << i + 1 << ". "
          << Escaped(p.title) << " <small>(" << Escaped(p.id) << ")</small></h2>\n";
        h << "<p class=\"verdict " << verdict << "\">" << verdict << "</p>";
        if (!c.reasons.empty()) {
            h << "<ul>";
            for (const std::string& reason : c.reasons) h << "<li>" << Escaped(reason) << "</li>";
            h << "</ul>";
        }
        h << "<p><b>Instruction:</b> " << Escaped(p.instruction) << "</p>";
        if (!p.hostRules.empty()) {
            h << "<p><b>The host:</b> ";
            for (const OutcomeRule& rule : p.hostRules) {
                // A rule that injects a fault is described by the fault's name, and other rules
                // just as "a rule", followed by what they match on.
                h << Escaped(rule.outcome.fault != Fault::None
                                 ? std::string("fault ") + FaultName(rule.outcome.fault)
                                 : "a rule");
                for (const auto& m : rule.match) h << " on " << Escaped(m.first + "=" + m.second);
                // A negative count means that the plan sets no number of uses, so none is printed.
                if (rule.times >= 0) h << ", " << rule.times << " time(s)";
                h << "; ";
            }
            h << "</p>";
        }
        // The loop goes over the plan's steps, not the recorded ones, so that a step the case
        // never reached still appears with what it expected.
        for (std::size_t s = 0; s < p.steps.size(); ++s) {
            const PlanStep& ps = p.steps[s];
            h << "<h3>Step " << s + 1 << ": " << Escaped(ps.action) << "</h3><ul>";
            for (const std::string& line : StepExpectations(ps, run.Settings().timeScale))
                h << "<li>" << Escaped(line) << "</li>";
            h << "</ul>";
            // Records are kept in step order, so an index past their end belongs to a step that
            // did not run. With three planned steps and one record, the second and third land
            // here.
            if (s >= c.steps.size()) {
                h << "<p>Not run.</p>";
                continue;
            }
            const StepRun& sr = c.steps[s];
            h << "<p>Started " << IsoTime(sr.inputs.startMs) << ", ended " << IsoTime(sr.endMs);
            // The status stays at -1 when no driving command has ended, as in a guided run, and
            // then nothing is said about it.
            if (sr.exitStatus >= 0) h << "; the driving command ended with " << sr.exitStatus;
            h << ".</p><table><caption>Inputs</caption>";
            // These are the inputs with the card masked. The unmasked ones are in sr.inputs, from
            // which just the start time may go into the report.
            for (const auto& input : sr.shown)
                h << "<tr><th>" << Escaped(input.first) << "</th><td><code>"
                  << Escaped(input.second) << "</code></td></tr>";
            h << "</table>";
            if (sr.requests.empty()) h << "<p>No request came.</p>";
            for (const TransactionRecord& r : sr.requests) {
                h << "<details open><summary><code>" << IsoTime(r.timeMs) << "</code> "
                  << Escaped(r.kind) << " " << Escaped(r.card) << " " << Escaped(r.amount)
                  << " order " << Escaped(OrderIdOf(r)) << " &rarr; " << Escaped(r.result) << " "
                  << Escaped(r.code) << " " << Escaped(r.text) << " (" << Escaped(r.delivery)
                  << "; the till sees " << Escaped(r.expected) << ")</summary>";
                FieldTable(h, "Request, as the host read it", r.request);
                FieldTable(h, "Answer, as the host wrote it", r.answer);
                h << "</details>";
            }
        }
        h << "</section>\n";
    }
    h << "</body></html>\n";
    return h.str();
}

// Binary mode keeps the line ends as they are, and an existing file is replaced.
bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test matters: buffered text may reach the disk only now, so a full disk
    // can show up here first. A file that could not be opened fails the same test.
    file.close();
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

std::string PlanDigest(const std::string& text) {
    // The buffer fits the largest digest the library has; SHA-256 fills 32 bytes of it, which
    // gives 64 hexadecimal digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // The width of two keeps a leading zero, so byte 10 becomes "0a" and the text has a fixed
        // length. The third character of the buffer is for the ending null.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

bool WriteEvidencePack(const CertificationRun& run, const std::string& folder, std::string& error) {
    std::error_code failed;
    // A folder that already exists is no error. The call returns false then as well, so the error
    // code is tested and not the result.
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        error = "cannot make the report folder " + folder + ": " + failed.message();
        return false;
    }
    const std::filesystem::path dir(folder);
    // Cases returns a copy, taken once so that the files describe the same state of the run.
    const std::vector<CaseRun> cases = run.Cases();
    const CertificationPlan& plan = run.Plan();

    // The evidence starts with a line on the run. Each case then adds a line for each step that
    // ran, directly followed by that step's requests, and ends with its verdict. Two steps with
    // one and two requests make six lines.
    std::string lines = Text({{"type", "run"}, {"settings", SettingsJson(run)}}) + "\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseRun& c = cases[i];
        const PlanCase& p = plan.cases[i];
        // Unlike the report, this goes over the recorded steps, so a step that did not run leaves
        // no line.
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const StepRun& sr = c.steps[s];
            nlohmann::json inputs = nlohmann::json::object();
            // Again the masked inputs. They become an object, so if a name came twice the later
            // value would win.
            for (const auto& input : sr.shown) inputs[input.first] = input.second;
            lines += Text({{"type", "step"},
                           {"case", p.id},
                           {"step", s + 1},
                           {"action", sr.action},
                           {"started", IsoTime(sr.inputs.startMs)},
                           {"ended", IsoTime(sr.endMs)},
                           {"inputs", inputs},
                           {"exit_status", sr.exitStatus},
                           {"failures", sr.judged.failures}}) +
                     "\n";
            for (const TransactionRecord& r : sr.requests) {
                nlohmann::json entry = RequestJson(r);
                entry["type"] = "request";
                entry["case"] = p.id;
                entry["step"] = s + 1;
                lines += Text(entry) + "\n";
            }
        }
        // Written even for a case without a step record, so each case has exactly one verdict
        // line.
        lines += Text({{"type", "verdict"},
                       {"case", p.id},
                       {"title", p.title},
                       {"verdict", VerdictName(c.verdict)},
                       {"reasons", c.reasons},
                       {"started", IsoTime(c.startMs)},
                       {"ended", IsoTime(c.endMs)}}) +
                 "\n";
    }
    const Totals t = Count(cases);
    // The counts are added beside the settings at the top level, so a new setting must not use one
    // of these five names.
    nlohmann::json summary = SettingsJson(run);
    summary["cases"] = cases.size();
    summary["passed"] = t.passed;
    summary["failed"] = t.failed;
    summary["skipped"] = t.skipped;
    summary["errors"] = t.errors;
    // The chain stops at the first file that fails, with the reason in error, and leaves the files
    // before it in place. run.json comes last, so in a folder that was empty its presence means
    // that the other three were written.
    return WriteFile(dir / "junit.xml", JunitXml(run, cases), error) &&
           WriteFile(dir / "report.html", ReportHtml(run, cases), error) &&
           WriteFile(dir / "evidence.jsonl", lines, error) &&
           WriteFile(dir / "run.json", summary.dump(2) + "\n", error);
}

}  // namespace poshost
