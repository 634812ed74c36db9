// The Linux class QELTarvixClass (libposauto.so) through libposcomm.so against
// the host simulator on loopback. The simulator's log line of each request
// shows what reached the host: message kind, merchant, terminal, sequence
// number, amount and reference.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "posauto/qel_tarvix_class.h"
#include "posctl/program_run.h"
#include "support/test_keys.h"

namespace poscomm {
namespace {

using posctl_test::RunningProgram;

// Test cards of the simulator (docs/poshost.md).
const std::string kApproved = "4938410000000018";
const std::string kDeclined = "4938410000000059";
const std::string kCampaigns = "4938410000003004";

// The campaign accessors take their index by reference, as the server's do.
std::string CampMessage(const QELTarvixClass& object, short index) {
    // The parameter is a named variable, so callers can pass a literal such as 4 on to an accessor
    // that wants a reference.
    return object.GetCampMessage(index);
}

// Builds a 24-character order id: "PA-C" and the number filled with zeros to 20 digits. For 31 the
// padded text has 22 characters, and its last 20 are 18 zeros and "31". Tests that place several
// orders give each a number of its own.
std::string Order(int n) {
    std::string digits = "00000000000000000000" + std::to_string(n);
    return "PA-C" + digits.substr(digits.size() - 20);
}

// One simulator, its port and its log are shared by the whole suite, while each test gets a new
// object and so starts with fresh answer fields. A typical step goes through Expect, which makes
// the call and then reads the simulator's log, so both ends of the exchange are checked.
class ClassAgainstHost : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Has to be set before the first transaction, because the class binds the library when it
        // is first needed.
        setenv("POSAUTO_POSCOMM", POSCOMM_LIBRARY_PATH, 1);
        // The process id in the name keeps test processes that run side by side from reading each
        // other's log lines.
        logPath_ = testing::TempDir() + "posauto_class_host_" + std::to_string(getpid()) + ".log";
        std::remove(logPath_.c_str());
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the real
        // number is read from the simulator's first output line.
        host_ = std::make_unique<RunningProgram>(
            POSHOST_PATH, std::vector<std::string>{"--listen", "127.0.0.1:0", "--log", logPath_},
            std::vector<std::string>{
                std::string("POSCOMM_CIPHER_PHRASE_24=") + test::kTestPhrase24,
                std::string("POSCOMM_CIPHER_PHRASE_12=") + test::kTestPhrase12,
                std::string("POSCOMM_ENVELOPE_DEFAULT_KEY=") + test::kTestEnvelopeKey});
        const std::string line = host_->ReadLine();
        const std::string prefix = "listening on 127.0.0.1:";
        // On any other first line port_ stays empty, and SetUp then fails each test with a clear
        // message instead of letting it dial nowhere.
        if (line.compare(0, prefix.size(), prefix) == 0) port_ = line.substr(prefix.size());
    }
    static void TearDownTestSuite() {
        // The simulator is let go before its log is removed, since it writes to that file while it
        // runs.
        host_.reset();
        std::remove(logPath_.c_str());
    }

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no call is made without a
        // port.
        ASSERT_FALSE(port_.empty()) << "poshost did not start";
        object.SetHostIP("127.0.0.1");
        object.SetPort(port_);
        object.SetMid("1234567890");
        object.SetTid("12345678");
    }

    // The log line of the request that the last call sent; waits briefly,
    // since the simulator writes it once it has answered.
    static std::string LoggedRequest(size_t before) {
        // Up to 100 tries 20 ms apart give the simulator about two seconds. After that an empty
        // string comes back, which fails the caller's search for the kind and shows an empty line
        // in the message.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::vector<std::string> lines = LogLines();
            // Takes the newest line, which is the right one only while each call sends a single
            // request and nothing else uses the simulator.
            if (lines.size() > before) return lines.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string();
    }
    static std::vector<std::string> LogLines() {
        std::ifstream in(logPath_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // Only request lines carry " mid=", so other output in the log does not disturb the
            // count that LoggedRequest compares.
            if (line.find(" mid=") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    // Runs one method; it must return `result`, and the request the host
    // logged must be of `kind` and hold every one of `facts`.
    template <typename Call>
    void Expect(const std::string& what, Call call, const char* result, const std::string& kind,
                const std::vector<std::string>& facts) {
        // Counted before the call: a count taken afterwards might already include the new line,
        // and LoggedRequest would then wait in vain.
        const size_t before = LogLines().size();
        std::string got;
        try {
            got = call();
        } catch (const AutomationError& error) {
            // FAIL returns from Expect only, so the test goes on with its next step after an
            // AutomationError.
            FAIL() << what << ": " << error.what();
        }
        EXPECT_EQ(got, result) << what;
        const std::string line = LoggedRequest(before);
        // Card and point requests: "KIND mode=plain mid=...", the others "KIND mid=...".
        const bool card =
            line.find(" " + kind + " mode=plain mid=1234567890 tid=12345678 ") != std::string::npos;
        const bool inquiry =
            line.find(" " + kind + " mid=1234567890 tid=12345678 seq=") != std::string::npos;
        // Either layout will do, but both fix the kind, merchant and terminal, so a request sent
        // with the wrong identity fails even when the host answered it.
        EXPECT_TRUE(card || inquiry) << what << ": " << line;
        for (const std::string& fact : facts) {
            EXPECT_NE(line.find(fact), std::string::npos) << what << ": " << fact << " in " << line;
        }
        EXPECT_TRUE(line.find("reqno=000") == std::string::npos) << line;
        EXPECT_EQ(line.find(kApproved), std::string::npos) << "a full card number in the log";
    }

    // Needed on top of result "100", which a declined sale returns as well; the verdict is in the
    // approved code. Call it straight after the transaction, because the next one replaces these
    // fields.
    void ExpectApproved(const std::string& what) {
        EXPECT_EQ(object.GetApprovedCode(), "1") << what;
        EXPECT_EQ(object.GetHostlogkey().size(), 18u) << what;
    }

    static std::string port_;
    static std::string logPath_;
    static std::unique_ptr<RunningProgram> host_;
    // Not static, unlike the members above: settings changed by one test, such as a refused
    // merchant, do not reach the next.
    QELTarvixClass object;
};

std::string ClassAgainstHost::port_;
std::string ClassAgainstHost::logPath_;
std::unique_ptr<RunningProgram> ClassAgainstHost::host_;

TEST_F(ClassAgainstHost, AuthorisationCaptureAndTheirReversals) {
    Expect(
        "DoAuthTran",
        [&] { return object.DoAuthTran(kApproved, "3012", "123", Order(1), "1000", "TL", "00"); },
        "100", "auth", {"amount=000000001000"});
    ExpectApproved("DoAuthTran");
    EXPECT_EQ(object.GetAuthcode().size(), 6u);
    // Key and code are copied out now because the capture overwrites both fields with its own
    // answer.
    const std::string key = object.GetHostlogkey();
    const std::string code = object.GetAuthcode();

    Expect("DoCaptTran", [&] { return object.DoCaptTran(key, code, "1000", "TL", "00"); }, "100",
           "capture", {"amount=000000001000", key});
    // The capture gets a key of its own, and its reversal must name that key and not the
    // authorisation's.
    ExpectApproved("DoCaptTran");
    const std::string captureKey = object.GetHostlogkey();
    Expect("DoCaptReverseTran", [&] { return object.DoCaptReverseTran(captureKey, "ZZ99ZZ"); },
           "100", "reversal", {"reference=" + captureKey});
    EXPECT_EQ(object.GetAuthcode(), "ZZ99ZZ") << "the argument, never sent";

    Expect("second DoAuthTran",
           [&] {
               // The two extra arguments are multpoint and extpoint, passed as zeros to run the
               // longer form of the call.
               return object.DoAuthTran(kApproved, "3012", "123", Order(2), "1500", "TL", "00",
                                        "00", "000000");
           },
           "100", "auth", {"amount=000000001500"});
    const std::string second = object.GetHostlogkey();
    Expect("DoAuthReverseTran", [&] { return object.DoAuthReverseTran(second, "AB12CD"); }, "100",
           "reversal", {"reference=" + second});
}

TEST_F(ClassAgainstHost, SaleReturnAndTheirReversals) {
    Expect(
        "DoSaleTran",
        [&] { return object.DoSaleTran(kApproved, "3012", "123", Order(3), "2000", "TL", "00"); },
        "100", "sale", {"amount=000000002000"});
    ExpectApproved("DoSaleTran");
    // Kept for the last step: the return replaces Hostlogkey, and the sale is reversed only after
    // its return has been.
    const std::string sale = object.GetHostlogkey();
    Expect("DoReturnTran",
           [&] { return object.DoReturnTran(sale, object.GetAuthcode(), "500", "TL"); }, "100",
           "return", {"amount=000000000500"});
    ExpectApproved("DoReturnTran");
    const std::string refund = object.GetHostlogkey();
    Expect("DoReturnReverseTran", [&] { return object.DoReturnReverseTran(refund, "AB12CD"); },
           "100", "reversal", {"reference=" + refund});
    Expect("DoSaleReverseTran", [&] { return object.DoSaleReverseTran(sale, "AB12CD"); }, "100",
           "reversal", {"reference=" + sale});
}

// The library trims a reversal's reference in the buffer it is given, and
// Hostlogkey keeps the first 18 characters of that buffer as it was left.
TEST_F(ClassAgainstHost, AReversalByBlankPaddedOrderIdKeepsTheTrimmedReference) {
    const std::string order = Order(4);
    Expect("DoSaleTran",
           [&] { return object.DoSaleTran(kApproved, "3012", "123", order, "1100", "TL", "00"); },
           "100", "sale", {"amount=000000001100"});
    Expect("DoAuthReverseTran",
           [&] { return object.DoAuthReverseTran("  " + order + "  ", "AB12CD"); }, "100",
           "reversal", {"reference=" + order});
    EXPECT_EQ(object.GetApprovedCode(), "1");
    // The padded argument has 28 characters. Had the buffer kept its blanks, the first 18 would be
    // two spaces and 16 characters of the id; trimmed, they are "PA-C" and 14 zeros. The log check
    // above still finds all 24 characters, so only the stored field is shortened.
    EXPECT_EQ(object.GetHostlogkey(), order.substr(0, 18));
}

TEST_F(ClassAgainstHost, TheOptionalPointFieldsReachTheHost) {
    // The host earns amount/100 points, times (1 + multpoint), plus extpoint.
    struct Case {
        const char* what;
        // A function object for each case, because the calls differ in how many arguments they
        // pass and not just in the values.
        std::function<std::string()> sale;
        const char* pointTL;
    };
    // Amount 1000 earns 1000/100 = 10 points. multpoint 02 makes that 10 x (1 + 2) = 30, and
    // extpoint 000005 makes it 10 + 5 = 15. The expected texts are these numbers in 12 digits.
    const Case cases[] = {
        {"defaults",
         [&] { return object.DoSaleTran(kApproved, "3012", "123", Order(31), "1000", "TL", "00"); },
         "000000000010"},
        {"multpoint 02",
         [&] {
             return object.DoSaleTran(kApproved, "3012", "123", Order(32), "1000", "TL", "00",
                                      "02");
         },
         "000000000030"},
        {"extpoint 000005",
         [&] {
             return object.DoSaleTran(kApproved, "3012", "123", Order(33), "1000", "TL", "00", "00",
                                      "000005");
         },
         "000000000015"},
    };
    for (const Case& c : cases) {
        // The sale has to run first, since GetPointTL reads what the latest call left in the
        // shared object.
        EXPECT_EQ(c.sale(), "100") << c.what;
        EXPECT_EQ(object.GetPointTL(), c.pointTL) << c.what;
    }
}

TEST_F(ClassAgainstHost, PointsLandInTheFieldsOfEachMethod) {
    Expect("DoPointInquiryTran", [&] { return object.DoPointInquiryTran(kApproved, "3012"); },
           "100", "point-inquiry", {"card=4938"});
    // An inquiry moves no points, so the two fields for points of a transaction stay empty and
    // only the balance is filled.
    EXPECT_EQ(object.GetPoint(), "");
    EXPECT_EQ(object.GetPointTL(), "");
    EXPECT_FALSE(object.GetTPPoint().empty()) << "the balance reads as TPPoint";

    Expect("DoPointUsageTran",
           [&] { return object.DoPointUsageTran(kApproved, "3012", Order(4), "100", "TL"); }, "100",
           "point-usage", {"amount=000000000100"});
    ExpectApproved("DoPointUsageTran");
    EXPECT_FALSE(object.GetPoint().empty());
    const std::string usage = object.GetHostlogkey();
    Expect("DoPointReverseTran", [&] { return object.DoPointReverseTran(usage); }, "100",
           "point-reversal", {"reference=" + usage});
    // The usage had filled Point, so an empty value shows that the reversal cleared it. Hostlogkey
    // in contrast keeps the reference that was passed in.
    EXPECT_EQ(object.GetPoint(), "");
    EXPECT_EQ(object.GetHostlogkey(), usage);
}

TEST_F(ClassAgainstHost, DeclinesAndRefusedSettingsAreResultsNotErrors) {
    // The exchange itself succeeded, hence "100"; the refusal is seen only in the approved code
    // "0" and the response code "0005".
    Expect(
        "declined DoSaleTran",
        [&] { return object.DoSaleTran(kDeclined, "3012", "123", Order(5), "1000", "TL", "00"); },
        "100", "sale", {});
    EXPECT_EQ(object.GetApprovedCode(), "0");
    EXPECT_EQ(object.GetResponseCode(), "0005");
    EXPECT_NE(object.GetResponseText().find("DO NOT HONOUR"), std::string::npos);

    // From here the calls are made without Expect, which would look for a logged request from
    // merchant 1234567890.
    object.SetMid("12");
    EXPECT_EQ(object.DoSaleTran(kApproved, "3012", "123", Order(6), "1000", "TL", "00"), "142");
    // The valid merchant is put back first, so that the 141 below comes from the own IP setting
    // and not from the merchant again.
    object.SetMid("1234567890");
    object.SetOwnIP("");
    EXPECT_EQ(object.DoSaleTran(kApproved, "3012", "123", Order(7), "1000", "TL", "00"), "141");
}

TEST_F(ClassAgainstHost, VFTInquirySaleAndReversal) {
    Expect("DoVFTInquiry", [&] { return object.DoVFTInquiry(kApproved, "90000", "06", "VF06"); },
           "100", "vft-inquiry", {"vftcode=VF06", "instalments=06"});
    // The instalment count comes back in the two digits it was asked with.
    EXPECT_EQ(object.GetInstNumber(), "06");
    EXPECT_FALSE(object.GetVFTAmount().empty());
    Expect("DoVFTSale",
           [&] {
               return object.DoVFTSale(kApproved, "3012", "123", Order(8), "90000", "TL", "06",
                                       "VF06");
           },
           "100", "vft-sale", {"vftcode=VF06", "instalments=06"});
    ExpectApproved("DoVFTSale");
    // Saved because the reversal is given the key as an argument and its own answer is written to
    // the same object.
    const std::string sale = object.GetHostlogkey();
    Expect("DoVFTSaleReverse", [&] { return object.DoVFTSaleReverse(sale, object.GetAuthcode()); },
           "100", "vft-reversal", {"reference=" + sale});
}

TEST_F(ClassAgainstHost, ObjectsOnSeparateThreadsRunAtOnce) {
    // Each test runs in a process of its own, so these threads bind the
    // library for the first time together.
    constexpr int kThreads = 6;
    // Sized before the threads start, so each one writes its own element and no lock is needed;
    // the vector must not grow while they run.
    std::vector<std::string> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &outcomes] {
            // Each thread has its own object, since settings and answer fields belong to the
            // object. Only the library and the simulator are shared.
            QELTarvixClass own;
            own.SetHostIP("127.0.0.1");
            own.SetPort(port_);
            own.SetMid("1234567890");
            own.SetTid("12345678");
            const std::string result =
                own.DoSaleTran(kApproved, "3012", "123", Order(40 + i), "1000", "TL", "00");
            // Result, approved code and key length go into one text, so "100/1/18" means
            // completed, approved and an 18-character key. The comparison is left to the main
            // thread.
            outcomes[i] = result + "/" + own.GetApprovedCode() + "/" +
                          std::to_string(own.GetHostlogkey().size());
        });
    }
    // All threads are joined before outcomes is read, which also keeps the captured vector alive
    // for as long as they use it.
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(outcomes[i], "100/1/18") << "thread " << i;
}

TEST_F(ClassAgainstHost, KOIInquiryFillsTheCampaignsUntilTheNextOne) {
    Expect("DoKOIInquiryTran", [&] { return object.DoKOIInquiryTran(kCampaigns); }, "100", "koi",
           {"card=4938"});
    EXPECT_EQ(object.GetCampMessageCount(), "3");
    // Campaigns are numbered from 1, and the index is a short because the accessors take it by
    // reference.
    for (short i = 1; i <= 3; ++i) {
        EXPECT_EQ(object.GetCampCode(i).size(), 1u) << i;
        EXPECT_FALSE(object.GetCampMessage(i).empty()) << i;
    }
    // One past the count reads as empty text and raises no error.
    EXPECT_EQ(CampMessage(object, 4), "");
    object.DoPointInquiryTran(kApproved, "3012");
    // The point inquiry in between must leave the campaigns alone; only another KOI inquiry
    // replaces them.
    EXPECT_EQ(object.GetCampMessageCount(), "3");
}

}  // namespace
}  // namespace poscomm
