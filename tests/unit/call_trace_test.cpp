// The trace file of a call: lines appended with a time stamp and the call's
// name, nothing when off or when the file cannot be opened, card numbers
// masked, and the configuration's own lines.

#include "poscomm/util/call_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "poscomm/api/library_settings.h"

namespace poscomm {
namespace {

// Binary mode keeps line ends as they were written. A file that does not exist reads as an empty
// text, which the test of skipped traces relies on.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class CallTraceFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = ::testing::TempDir() + "poscomm_trace_" + info->name() + "_" +
               std::to_string(std::random_device{}()) + ".trace";
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

TEST_F(CallTraceFile, AppendsOneStampedLinePerStep) {
    std::ofstream(path, std::ios::binary) << "earlier line\n";
    {
        CallTrace trace(path.c_str(), "Qel_CCTransaction");
        ASSERT_TRUE(trace.On());
        trace.Line("mode %s", "plain");
        trace.Line("host text %s", "evil\nforged line\r");  // no input makes a line of its own
        trace.Line("%s", std::string(1000, 'x').c_str());
    }
    std::istringstream lines(ReadAll(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "earlier line") << "the trace appends";
    const std::regex stamped(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+\.\d+ Qel_CCTransaction: (.*))");
    const char* expected[] = {"mode plain", "host text evil\?forged line\?", nullptr};
    for (const char* text : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stamped)) << line;
        if (text != nullptr)
            EXPECT_EQ(m[1].str(), text);
        else
            EXPECT_EQ(m[1].str(), std::string(400, 'x')) << "a long line is cut";
    }
    EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(CallTraceFile, IsSkippedWhenOffOrWhenTheFileCannotBeOpened) {
    // The folder in this path is never created, so opening a file in it fails.
    const std::string unopenable = path + ".missing-folder/trace";
    // Null and an empty path mean that tracing is off; the third path is wanted but cannot be
    // opened. All three must behave alike, down to an elapsed time of 0.
    for (const char* p : {static_cast<const char*>(nullptr), "", unopenable.c_str()}) {
        CallTrace trace(p, "Qel_CCTransaction");
        EXPECT_FALSE(trace.On());
        trace.Line("nothing %d", 1);
        EXPECT_EQ(trace.ElapsedMs(), 0);
    }
    CallTrace::Write(unopenable.c_str(), "configuration", "nothing");
    CallTrace off;
    EXPECT_FALSE(off.On());
    EXPECT_EQ(ReadAll(unopenable), "");
}

// Twelve characters are the shortest number here that shows its ends: 4 + 4 stars + 4. Eleven
// become stars throughout, and an overlong number loses stars from its middle, not its last four
// digits.
TEST(CallTrace, MasksCardNumbersToTheirFirstAndLastFourCharacters) {
    const struct {
        const char* card;
        const char* masked;
    } cases[] = {
        {"4938410000000018", "4938********0018"},
        {"493841000000", "4938****0000"},
        {"4938410000000000018", "4938***********0018"},
        {"49384100000", "***********"},  // too short to show its ends
        {"1234", "****"},
        {"", "-"},
        {nullptr, "-"},
        {"49384100000000000000000000000000000000000018", "4938***********************0018"},
    };
    for (const auto& c : cases) {
        char masked[kMaskedCardSize];
        MaskCardNumber(c.card, masked);
        EXPECT_STREQ(masked, c.masked) << (c.card != nullptr ? c.card : "null");
    }
}

TEST_F(CallTraceFile, TellsTheConfigurationAndWhatItIgnored) {
    LibrarySettings settings;
    settings.tracePath = path;
    settings.keyFile = "/etc/poscomm.keys";
    settings.timing.connectLimitMs = 5000;
    settings.cipherKernel = "portable";
    settings.ignored = {"POSCOMM_CONNECT_ATTEMPTS", "answer_timeout_ms", "trace",
                        "POSCOMM_CIPHER_KERNEL"};
    TraceConfiguration(settings);
    const std::string text = ReadAll(path);
    for (const char* expected :
         {"configuration: key file /etc/poscomm.keys (not read)\n",
          "configuration: cipher_phrase_24 missing, cipher_phrase_12 missing, "
          "envelope_default_key missing\n",
          "configuration: connect limit 5000 ms, 3 attempts, pause 2000 ms, send wait 10 ms, "
          "answer limit 60000 ms\n",
          "configuration: POSCOMM_CONNECT_ATTEMPTS ignored: not a whole number from 1 to 10; "
          "connect attempts: default 3 kept\n",
          "configuration: answer_timeout_ms ignored: not a whole number from 1 to 600000; "
          "answer limit: default 60000 kept\n",
          "configuration: trace ignored: too long\n",
          "configuration: cipher kernels portable (as set)\n",
          "configuration: POSCOMM_CIPHER_KERNEL ignored: not a kernel set that this processor "
          "runs; the widest kept\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
}

}  // namespace
}  // namespace poscomm
