// The library's waits and trace file: their defaults, the environment before
// the key file, and values out of range ignored with the default kept.

#include "poscomm/api/library_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "poscomm/cipher/cipher_kernels.h"
#include "support/test_keys.h"

namespace poscomm {
namespace {

// The five waits as one comparable text.
std::string Describe(const ExchangeTiming& t) {
    std::ostringstream out;
    // interByteMs stays out of the text, so a test that cares about it compares it on its own, as
    // the defaults test does with 1000.
    out << "limit " << t.connectLimitMs << ", attempts " << t.connectAttempts << ", pause "
        << t.attemptPauseMs << ", send " << t.sendWaitMs << ", answer " << t.answerLimitMs;
    return out.str();
}

// Joins the names in the order the loader listed them, one blank between, so an expected text
// fixes the order as well as the names. A setting from the environment appears under its
// variable's name, one from the key file under its key there; an empty list gives "".
std::string Ignored(const LibrarySettings& s) {
    std::string names;
    for (const char* name : s.ignored) names += (names.empty() ? "" : " ") + std::string(name);
    return names;
}

// Gives each test a key file path of its own and an environment cleared of the waits, trace, key
// file and kernel variables. The environment belongs to the whole process, so whatever a test sets
// would reach the next one if it were not cleared.
class LibrarySettingSources : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name keeps the tests apart, and the random number keeps two runs in the same
        // temporary directory apart.
        path = ::testing::TempDir() + "poscomm_settings_" + info->name() + "_" +
               std::to_string(std::random_device{}()) + ".keys";
        ClearAll();
    }
    void TearDown() override {
        // The result is not looked at, because a test that never writes its key file leaves
        // nothing to remove.
        std::remove(path.c_str());
        ClearAll();
        // Comes after ClearAll, so that the clearing cannot undo what it sets for the tests that
        // follow.
        test::UseTestKeys();
    }
    // Goes through the library's own table of waits, so a wait added there is cleared too. The
    // variables of the cipher phrases are left alone: the trace test counts on the phrase from the
    // environment still being there.
    static void ClearAll() {
        for (const WaitSetting& w : kWaitSettings) test::SetVariable(w.variable, nullptr);
        test::SetVariable(kTraceVariable, nullptr);
        test::SetVariable(kKeyFileVariable, nullptr);
        test::SetVariable(kCipherKernelVariable, nullptr);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // settings are loaded. Binary mode keeps "\n" and "\r\n" as the case spells them on every
    // platform, and opening truncates, so nothing of an earlier case's file remains.
    void WriteKeyFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string path;
};

TEST_F(LibrarySettingSources, DefaultToTheProductsWaitsAndNoTrace) {
    // WriteKeyFile never creates this name, so the load meets a missing file: the defaults hold,
    // nothing is reported as ignored and keyFileRead stays false.
    const LibrarySettings s = LoadLibrarySettings(path + ".absent");
    EXPECT_EQ(Describe(s.timing), "limit 20000, attempts 3, pause 2000, send 10, answer 60000");
    EXPECT_EQ(s.timing.interByteMs, 1000);
    EXPECT_EQ(s.tracePath, "");
    EXPECT_EQ(Ignored(s), "");
    EXPECT_FALSE(s.keyFileRead);
}

TEST_F(LibrarySettingSources, TakeTheEnvironmentThenTheKeyFileAndIgnoreWhatIsOutOfRange) {
    // The rows pin the edges of the ranges: 10 attempts are taken and 11 ignored, an answer limit
    // of 600000 is taken and 600001 ignored, and 0 is valid as a pause but not as a connect limit.
    // An ignored variable still hides the file's line: "three" with connect_attempts = 2 in the
    // file gives the default 3, not 2.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> variables;
        std::string file;
        std::string timing;
        std::string ignored;
    } cases[] = {
        {"every wait from the environment",
         {{"POSCOMM_CONNECT_TIMEOUT_MS", "1500"},
          {"POSCOMM_CONNECT_ATTEMPTS", "10"},
          {"POSCOMM_CONNECT_PAUSE_MS", "0"},
          {"POSCOMM_SEND_TIMEOUT_MS", "250"},
          {"POSCOMM_ANSWER_TIMEOUT_MS", "600000"}},
         "",
         "limit 1500, attempts 10, pause 0, send 250, answer 600000",
         ""},
        {"every wait from the key file",
         {},
         "connect_timeout_ms = 700\nconnect_attempts=1\n connect_pause_ms =\t5\r\n"
         "send_timeout_ms = 20\nanswer_timeout_ms = 1\n",
         "limit 700, attempts 1, pause 5, send 20, answer 1",
         ""},
        {"the environment before the file; a later line replaces an earlier one",
         {{"POSCOMM_CONNECT_TIMEOUT_MS", "900"}},
         "connect_timeout_ms = 700\nconnect_attempts = 2\nconnect_attempts = 4\n",
         "limit 900, attempts 4, pause 2000, send 10, answer 60000",
         ""},
        {"out of range, not a number, signs, blanks and units keep the defaults",
         {{"POSCOMM_CONNECT_TIMEOUT_MS", "0"},
          {"POSCOMM_CONNECT_ATTEMPTS", "11"},
          {"POSCOMM_CONNECT_PAUSE_MS", "-5"},
          {"POSCOMM_SEND_TIMEOUT_MS", " 20"},
          {"POSCOMM_ANSWER_TIMEOUT_MS", "600001"}},
         "",
         "limit 20000, attempts 3, pause 2000, send 10, answer 60000",
         "POSCOMM_CONNECT_TIMEOUT_MS POSCOMM_CONNECT_ATTEMPTS POSCOMM_CONNECT_PAUSE_MS "
         "POSCOMM_SEND_TIMEOUT_MS POSCOMM_ANSWER_TIMEOUT_MS"},
        {"a bad value in the environment is not replaced by the file's",
         {{"POSCOMM_CONNECT_ATTEMPTS", "three"}},
         "connect_attempts = 2\nconnect_timeout_ms = 20s\nanswer_timeout_ms = 1234567890\n",
         "limit 20000, attempts 3, pause 2000, send 10, answer 60000",
         "POSCOMM_CONNECT_ATTEMPTS connect_timeout_ms answer_timeout_ms"},
        {"names are exact; keys and waits share the file",
         {},
         std::string("CONNECT_ATTEMPTS = 2\nconnect_attempt = 2\n# connect_attempts = 2\n"
                     "cipher_phrase_12 = FILEPHRASE12\nconnect_attempts = 5\n"),
         "limit 20000, attempts 5, pause 2000, send 10, answer 60000",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the first row's connect limit of 1500 would still be in the environment and
        // win over the 700 in the second row's file.
        ClearAll();
        for (const auto& v : c.variables) test::SetVariable(v.first, v.second);
        WriteKeyFile(c.file);
        const LibrarySettings s = LoadLibrarySettings(path);
        EXPECT_EQ(Describe(s.timing), c.timing);
        // Order counts here: a rejected variable comes before the rejected file lines, as in
        // "POSCOMM_CONNECT_ATTEMPTS connect_timeout_ms answer_timeout_ms".
        EXPECT_EQ(Ignored(s), c.ignored);
    }
}

TEST_F(LibrarySettingSources, NameTheTraceFileInTheEnvironmentOrTheKeyFile) {
    WriteKeyFile("trace = /var/log/till/poscomm.trace\ncipher_phrase_12 = FILEPHRASE12\n");
    LibrarySettings s = LoadLibrarySettings(path);
    EXPECT_EQ(s.tracePath, "/var/log/till/poscomm.trace");
    EXPECT_TRUE(s.keyFileRead);
    EXPECT_STREQ(s.keys.View().cipherPhrase12, test::kTestPhrase12) << "the environment's key";

    // The key file still names its own trace, so this shows the variable winning over it.
    test::SetVariable(kTraceVariable, "/tmp/other.trace");
    EXPECT_EQ(LoadLibrarySettings(path).tracePath, "/tmp/other.trace");

    // A path of 2000 characters is too long to be taken. The trace then stays empty instead of
    // falling back to the path in the key file, the same rule as for the waits.
    test::SetVariable(kTraceVariable, std::string(2000, 'x').c_str());
    s = LoadLibrarySettings(path);
    EXPECT_EQ(s.tracePath, "");
    EXPECT_EQ(Ignored(s), "POSCOMM_TRACE");
}

// The kernel set is chosen by its name, from the environment before the key
// file; a name this processor cannot run is ignored and the widest stays.
TEST_F(LibrarySettingSources, NameTheCipherKernelsInTheEnvironmentOrTheKeyFile) {
    CipherKernels kernels[kMaxCipherKernels];
    const int count = AvailableCipherKernels(kernels, kMaxCipherKernels);
    // The sets are listed from the narrowest to the widest, so the last one is the default; this
    // needs a count of at least one. The name is copied into a string declared before the table,
    // because a row keeps a pointer to its characters.
    const std::string widest = kernels[count - 1].name;
    // A null variable means unset. An empty kernel means that the setting stays empty, which
    // leaves the choice to ChooseCipherKernels.
    struct Case {
        const char* what;
        const char* variable;
        std::string file;
        std::string kernel;
        std::string ignored;
    } cases[] = {
        {"unset: the widest", nullptr, "", "", ""},
        {"from the environment", "portable", "", "portable", ""},
        {"from the key file", nullptr, "cipher_kernel = portable\n", "portable", ""},
        {"the environment before the file", widest.c_str(), "cipher_kernel = portable\n", widest,
         ""},
        {"no such kernel set", "avx1024", "", "", "POSCOMM_CIPHER_KERNEL"},
        {"names are exact", nullptr, "cipher_kernel = Portable\n", "", "cipher_kernel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAll();
        test::SetVariable(kCipherKernelVariable, c.variable);
        WriteKeyFile(c.file);
        const LibrarySettings s = LoadLibrarySettings(path);
        EXPECT_EQ(s.cipherKernel, c.kernel);
        EXPECT_EQ(Ignored(s), c.ignored);
        // Carries the setting through to the choice itself: an empty name, whether unset or
        // ignored, must end at the widest set, and a taken name at the set so called.
        EXPECT_STREQ(ChooseCipherKernels(s.cipherKernel.c_str()).name,
                     c.kernel.empty() ? widest.c_str() : c.kernel.c_str());
    }
}

}  // namespace
}  // namespace poscomm
