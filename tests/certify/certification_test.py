#!/usr/bin/env python3
"""Till certification end to end: poshost --certify with the reference till
(examples/certification/posctl-till.sh) and with faulty tills made from it
(tests/certify/faulty-posctl.sh), the evidence pack it writes, and plan files
with errors. Run as: certification_test.py TestClass[.test_name]."""

import json
import os
import signal
import time
import urllib.error
import urllib.request
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

POSHOST = os.environ["POSHOST"]
POSCTL = os.environ["POSCTL"]
# posctl refuses an expiry that is not YYMM: the till that writes it month
# first runs a posctl built without that check.
POSCTL_EXPIRY_UNCHECKED = os.environ.get("POSCTL_EXPIRY_UNCHECKED", POSCTL)
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TILL = os.path.join(SOURCE, "examples", "certification", "posctl-till.sh")
FAULTY_POSCTL = os.path.join(SOURCE, "tests", "certify", "faulty-posctl.sh")
PHRASE24, PHRASE12 = "TESTPHRASE-24-CHARACTERS", "TESTPHRASE12"
ENVELOPE_KEY = "13,24,35,46,57,68,79,80"
# The plan's waits at a fifth: the whole run takes seconds, and the margins
# (a 1 s delay against a 3 s answer wait) still hold on a loaded machine.
SCALE = "0.2"

ALL_CASES = ["sale-approved", "sale-declined", "sale-referral", "host-error", "auth-capture",
             "capture-above-auth", "return-in-parts", "void-by-hostlogkey",
             "lost-answer-silence", "lost-answer-closed", "lost-answer-bad-lrc",
             "delayed-answer", "point-inquiry", "point-usage-reversal", "vft-inquiry",
             "vft-sale-reversal", "koi-inquiry", "envelope-sale"]
LOST = ["lost-answer-silence", "lost-answer-closed", "lost-answer-bad-lrc"]
# The cases whose till sends the expiry date, and those that send an order id.
WITH_EXPIRY = [c for c in ALL_CASES if c not in
               ("vft-inquiry", "koi-inquiry", "envelope-sale")]
WITH_ORDER_ID = [c for c in WITH_EXPIRY if c != "point-inquiry"]

# Each faulty till: the cases it must fail, and what every failure must say.
FAULTS = {
    "no-reversal": (LOST, r"expected a reversal by order id \S+ within .*; none came"),
    "resend": (LOST, r"a second sale with order id \S+ came [\d.]+ s after the lost answer"),
    "retry-decline": (["sale-declined", "host-error", "capture-above-auth"],
                      r"the (sale|capture) was sent again [\d.]+ s after the "
                      r"(refusal \(51\)|host error answer|refusal \(13\))"),
    "mmyy": (WITH_EXPIRY, r"came with an expiry that is not a valid YYMM month"),
    "reuse-order-ids": (WITH_ORDER_ID[1:],
                        r"order id REUSEDORDERID00000000001 was used already by case "
                        r"sale-approved"),
    # It gives up on the delayed answer and reverses what the host approved.
    "short-wait": (["delayed-answer"],
                   r"a reversal came [\d.]+ s after the step began; the answer came within the "
                   r"till's wait and must stand"),
}


def certify(report, plan="basic", scale=SCALE, fault=None, drive=TILL, extra=()):
    env = dict(os.environ, POSCOMM_CIPHER_PHRASE_24=PHRASE24, POSCOMM_CIPHER_PHRASE_12=PHRASE12,
               POSCOMM_ENVELOPE_DEFAULT_KEY=ENVELOPE_KEY)
    if "--certify-envelope" in extra:
        env["POSCTL_OWNIP"] = ENVELOPE_KEY  # the till's key list
    env.pop("POSCOMM_KEYFILE", None)
    if fault:
        env.update(POSCTL=FAULTY_POSCTL, TILL_FAULT=fault,
                   REAL_POSCTL=POSCTL_EXPIRY_UNCHECKED if fault == "mmyy" else POSCTL)
    else:
        env["POSCTL"] = POSCTL
    command = [POSHOST, "--quiet", "--certify", plan, "--report", report,
               "--certify-time-scale", scale, *extra]
    if drive:
        command += ["--drive", drive]
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)


def verdicts(report):
    """The junit.xml of a pack, read by a real XML parser: case -> (verdict, message)."""
    root = ElementTree.parse(os.path.join(report, "junit.xml")).getroot()
    cases = {}
    for case in root.iter("testcase"):
        failure, skipped, error = case.find("failure"), case.find("skipped"), case.find("error")
        if failure is not None:
            cases[case.get("name")] = ("failed", failure.text or "")
        elif error is not None:
            cases[case.get("name")] = ("error", error.text or "")
        elif skipped is not None:
            cases[case.get("name")] = ("skipped", skipped.get("message"))
        else:
            cases[case.get("name")] = ("passed", "")
    return cases


def pack_text(report):
    pack = {}
    for name in ("junit.xml", "report.html", "evidence.jsonl", "run.json"):
        with open(os.path.join(report, name), encoding="utf-8") as file:
            pack[name] = file.read()
    return pack


class ReferenceTill(unittest.TestCase):
    def check_passes(self, scale, envelope=False):
        with tempfile.TemporaryDirectory() as report:
            run = certify(report, scale=scale, extra=["--certify-envelope"] if envelope else [])
            self.assertEqual(run.returncode, 0, run.stderr[-4000:])
            self.assertRegex(run.stdout, r"^listening on 127\.0\.0\.1:\d+\n$")
            cases = verdicts(report)
            self.assertEqual(list(cases), ALL_CASES)
            for name, (verdict, message) in cases.items():
                expected = "skipped" if name == "envelope-sale" and not envelope else "passed"
                self.assertEqual(verdict, expected, f"{name}: {message}")
            return pack_text(report)

    def test_passes_basic_and_the_pack_keeps_no_secret(self):
        pack = self.check_passes(SCALE)
        # No full card number, no phrase anywhere in the pack.
        for name, text in pack.items():
            for secret in ("4938410000000018", "4938410000003004", PHRASE24, PHRASE12,
                           ENVELOPE_KEY):
                self.assertNotIn(secret, text, name)
            # Card numbers have 16 digits (host log keys 18, order ids fewer;
            # the zero-filled fields are no numbers).
            self.assertIsNone(re.search(r"(?<!\d)[1-9]\d{14,15}(?!\d)", text), name)
        # Expiry and CVV2 are never shown: in every request as the host read
        # it, and in the inputs of every step.
        requests = 0
        for line in pack["evidence.jsonl"].splitlines():
            entry = json.loads(line)
            if entry["type"] == "step":
                for name in ("CERT_EXPIRY", "CERT_CVC"):
                    self.assertIn(entry["inputs"].get(name, "(not shown)"), ["(not shown)"])
                self.assertNotIn("3012", json.dumps(entry["inputs"]))
            if entry["type"] == "request":
                requests += 1
                for field in entry["request"]:
                    if field["name"] in ("expdate", "cvc"):
                        self.assertEqual(field["value"], "(not shown)")
                    if field["name"] == "ccno":
                        self.assertRegex(field["value"], r"^(\d{4}\*+\d{4})?$")
        self.assertGreater(requests, 20)
        run = json.loads(pack["run.json"])
        self.assertEqual(run["plan"], "basic")
        self.assertRegex(run["plan_sha256"], r"^[0-9a-f]{64}$")
        self.assertEqual((run["passed"], run["failed"], run["skipped"]), (17, 0, 1))

    def test_passes_basic_with_the_real_limits(self):
        self.check_passes("1")

    def test_passes_basic_in_the_secure_envelope(self):
        pack = self.check_passes(SCALE, envelope=True)
        modes = {json.loads(line)["mode"] for line in pack["evidence.jsonl"].splitlines()
                 if json.loads(line)["type"] == "request"}
        self.assertEqual(modes, {"envelope", "plain"})  # KOI and VFT stay plain


class FaultyTills(unittest.TestCase):
    def check_fault(self, fault):
        failing, reason = FAULTS[fault]
        with tempfile.TemporaryDirectory() as report:
            run = certify(report, fault=fault)
            self.assertEqual(run.returncode, 1, run.stderr[-4000:])
            cases = verdicts(report)
        failed = [name for name, (verdict, _) in cases.items() if verdict != "passed"
                  and name != "envelope-sale"]
        self.assertEqual(failed, failing)
        for name in failing:
            verdict, message = cases[name]
            self.assertEqual(verdict, "failed", name)
            self.assertRegex(message, reason, name)


for _fault in FAULTS:
    setattr(FaultyTills, "test_" + _fault.replace("-", "_"),
            lambda self, fault=_fault: self.check_fault(fault))


# Plans with an error, the line it stands on and words of the message.
BAD_PLANS = [
    ("unknown key", "plan: p\ncases:\n  - id: a\n    title: t\n    instruction: i\n"
     "    steps:\n      - do: sale\n        amount: 100\n        mesage: sale\n",
     9, "unknown key 'mesage'"),
    ("broken YAML", "plan: p\ncases:\n  - id: a\n    title: [t\n    instruction: i\n", 5, ""),
    ("unknown transaction", "plan: p\ncases:\n  - id: a\n    title: t\n    instruction: i\n"
     "    steps:\n      - do: sell\n", 7, "unknown transaction 'sell'"),
    ("refer to no step", "plan: p\ncases:\n  - id: a\n    title: t\n    instruction: i\n"
     "    steps:\n      - do: capture\n        amount: 5\n        refer: auth\n",
     9, "refer names no earlier step"),
    ("bad host rule", "plan: p\ncases:\n  - id: a\n    title: t\n    instruction: i\n"
     "    host:\n      - {match: {message: sale}, fault: thunder}\n"
     "    steps:\n      - do: sale\n        amount: 5\n", 7, "thunder"),
    ("bad number", "plan: p\nsettings:\n  answer_wait_ms: soon\ncases: []\n", 3,
     "answer_wait_ms must be a whole number"),
]


class PlanFiles(unittest.TestCase):
    def test_a_plan_with_an_error_is_refused_with_its_line(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, text, line, words in BAD_PLANS:
                with self.subTest(name):
                    path = os.path.join(folder, "plan.yaml")
                    with open(path, "w") as plan:
                        plan.write(text)
                    run = certify(os.path.join(folder, "out"), plan=path)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn(f"plan.yaml:{line}:", run.stderr)
                    self.assertIn(words, run.stderr)
                    self.assertEqual(run.stdout, "")

    def test_a_bad_option_is_refused_with_2(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, extra in [("no report", ["--certify", "basic"]),
                                ("report without a plan", ["--report", folder]),
                                ("scale out of range", ["--certify", "basic", "--report", folder,
                                                        "--certify-time-scale", "50"])]:
                with self.subTest(name):
                    run = subprocess.run([POSHOST, "--quiet", *extra], capture_output=True,
                                         text=True, timeout=30, env=dict(
                                             os.environ, POSCOMM_CIPHER_PHRASE_24=PHRASE24,
                                             POSCOMM_CIPHER_PHRASE_12=PHRASE12))
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertEqual(run.stdout, "")

    def test_a_plan_file_runs_its_cases(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "plan.yaml")
            with open(path, "w") as plan:
                plan.write("plan: own\ncases:\n  - id: refund\n    title: A sale and a return\n"
                           "    instruction: Sell 12.00, then return 2.00.\n    steps:\n"
                           "      - {do: sale, id: sale, amount: 1200}\n"
                           "      - {do: return, refer: sale, amount: 200}\n")
            run = certify(os.path.join(folder, "out"), plan=path)
            self.assertEqual(run.returncode, 0, run.stderr[-3000:])
            self.assertEqual(verdicts(os.path.join(folder, "out")), {"refund": ("passed", "")})


class GuidedOnStandardError(unittest.TestCase):
    def test_the_instruction_and_inputs_on_standard_error_lead_to_a_verdict(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "plan.yaml")
            with open(path, "w") as plan:
                plan.write("plan: by-hand\nsettings: {settle_ms: 300}\ncases:\n"
                           "  - {id: one, title: A sale by hand, instruction: Sell 12.00.,"
                           " steps: [{do: sale, amount: 1200}]}\n")
            env = dict(os.environ, POSCOMM_CIPHER_PHRASE_24=PHRASE24,
                       POSCOMM_CIPHER_PHRASE_12=PHRASE12)
            host = subprocess.Popen(
                [POSHOST, "--quiet", "--certify", path, "--report", os.path.join(folder, "out")],
                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                port = host.stdout.readline().strip().rsplit(":", 1)[1]
                inputs, told = {}, []
                for line in host.stderr:
                    told.append(line)
                    if line.startswith("  CERT_"):
                        name, value = line.strip().split("=", 1)
                        inputs[name] = value
                    if line.startswith("  within "):
                        break
                self.assertIn("sale; Sell 12.00.", "".join(told))
                sale = subprocess.run(
                    [POSCTL, "sale", "--port", port, "--mid", "1234567890", "--tid", "12345678",
                     "--ccno", inputs["CERT_CARD"], "--expdate", inputs["CERT_EXPIRY"],
                     "--cvc", inputs["CERT_CVC"], "--amount", inputs["CERT_AMOUNT"],
                     "--orderid", inputs["CERT_ORDERID"]],
                    env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(sale.returncode, 0, sale.stdout + sale.stderr)
                rest = host.stderr.read()
                host.wait(timeout=60)
            finally:
                if host.poll() is None:
                    host.kill()
            self.assertEqual(host.returncode, 0, rest)
            self.assertIn("certification: one passed", rest)


GUIDED_PLAN = """plan: guided
settings:
  settle_ms: 300
cases:
  - {id: one, title: A sale by hand, instruction: Sell 12.00., steps: [{do: sale, amount: 1200}]}
  - {id: two, title: Skipped, instruction: Sell 13.00., steps: [{do: sale, amount: 1300}]}
  - {id: three, title: Aborted, instruction: Sell 14.00., steps: [{do: sale, amount: 1400}]}
"""


class GuidedFromTheConsole(unittest.TestCase):
    """A person at the till follows the console: the test reads the
    instruction and inputs from the JSON API and types them into posctl."""

    def api(self, path, post=False):
        request = urllib.request.Request(self.console + "api/certification" + path,
                                         data=b"{}" if post else None,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, json.load(answer)
        except urllib.error.HTTPError as refused:
            return refused.code, json.load(refused)

    def wait_for(self, test, what):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            _, view = self.api("")
            if test(view):
                return view
            time.sleep(0.05)
        self.fail("the console never showed " + what + ": " + json.dumps(view))

    def test_start_a_case_by_hand_skip_one_and_abort(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "plan.yaml")
            with open(path, "w") as plan:
                plan.write(GUIDED_PLAN)
            report = os.path.join(folder, "out")
            env = dict(os.environ, POSCOMM_CIPHER_PHRASE_24=PHRASE24,
                       POSCOMM_CIPHER_PHRASE_12=PHRASE12)
            host = subprocess.Popen(
                [POSHOST, "--quiet", "--certify", path, "--report", report, "--console",
                 "127.0.0.1:0"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                text=True)
            try:
                port = host.stdout.readline().strip().rsplit(":", 1)[1]
                self.console = host.stdout.readline().strip().split(" ", 2)[2]
                status, view = self.api("")
                self.assertEqual((status, view["state"]), (200, "waiting"))
                self.assertEqual([c["verdict"] for c in view["cases"]], ["pending"] * 3)
                self.assertNotIn("current", view)
                self.assertEqual(self.api("/skip", post=True)[0], 409)

                self.assertEqual(self.api("/start", post=True)[0], 200)
                view = self.wait_for(lambda v: v.get("current", {}).get("case") == "one",
                                     "case one")
                current = view["current"]
                self.assertEqual(current["instruction"], "Sell 12.00.")
                self.assertGreater(current["remaining_ms"], 0)
                inputs = current["inputs"]
                self.assertEqual(inputs["CERT_AMOUNT"], "1200")
                sale = subprocess.run(
                    [POSCTL, "sale", "--port", port, "--mid", view["mid"], "--tid", view["tid"],
                     "--ccno", inputs["CERT_CARD"], "--expdate", inputs["CERT_EXPIRY"],
                     "--cvc", inputs["CERT_CVC"], "--amount", inputs["CERT_AMOUNT"],
                     "--orderid", inputs["CERT_ORDERID"], "--json"],
                    env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(sale.returncode, 0, sale.stdout + sale.stderr)
                view = self.wait_for(lambda v: v["cases"][0]["verdict"] == "passed",
                                     "case one passed")

                self.wait_for(lambda v: v.get("current", {}).get("case") == "two", "case two")
                self.assertEqual(self.api("/skip", post=True)[0], 200)
                self.wait_for(lambda v: v.get("current", {}).get("case") == "three",
                              "case three")
                self.assertEqual(self.api("/abort", post=True)[0], 200)
                view = self.wait_for(lambda v: v["state"] == "aborted", "the run aborted")
                self.assertEqual([c["verdict"] for c in view["cases"]],
                                 ["passed", "skipped", "error"])
                self.assertEqual(self.api("/start", post=True)[0], 409)
            finally:
                host.send_signal(signal.SIGTERM)
                host.wait(timeout=30)
            self.assertEqual(host.returncode, 1)
            self.assertEqual([v for v, _ in verdicts(report).values()],
                             ["passed", "skipped", "error"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
