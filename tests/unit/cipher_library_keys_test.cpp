// Where the library's base phrases and default envelope key come from: the
// forms a value must have, the key file, and the environment before it.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/library_keys.h"
#include "support/test_keys.h"

namespace poscomm {
namespace {

// A null pointer becomes visible text here, since building a std::string from null is undefined.
// It also keeps a missing value apart from an empty one in the comparisons.
std::string OrMissing(const char* text) {
    return text != nullptr ? text : "(missing)";
}

// The three values as one comparable text.
std::string Describe(const LibraryKeys& keys) {
    return OrMissing(keys.cipherPhrase24) + " | " + OrMissing(keys.cipherPhrase12) + " | " +
           OrMissing(keys.envelopeDefaultKey);
}

// The sample values have exactly the accepted lengths: 24 characters, 12 characters, and eight
// digit pairs with seven commas, which make 23. A change of length would turn the expected values
// into "(missing)".
const char kP24[] = "FILEPHRASE-24-CHARACTERS";
const char kP12[] = "FILEPHRASE12";
const char kEnv[] = "01,23,45,67,89,01,23,45";

TEST(LibraryKeys, TakeOnlyValuesOfTheRightForm) {
    // Each text goes through all three checks, so a row also shows which forms it must not match.
    // For the phrases only the length counts here. The envelope key needs decimal digit pairs
    // split by commas: "7A", a semicolon and "000,11" all fail although those texts have the right
    // 23 characters.
    struct Case {
        const char* text;
        bool phrase24, phrase12, envelopeKey;
    } cases[] = {
        {"FAKEPHRASE-24-CHARS-ONLY", true, false, false},
        {"FAKEPHRASE-24-CHARS-ONL", false, false, false},  // 23 characters, not the form
        {"FAKEPHRASE-24-CHARS-ONLYX", false, false, false},
        {"FAKE-12-ONLY", false, true, false},
        {"FAKE-12-ONL", false, false, false},
        {"00,11,22,33,44,55,66,77", false, false, true},
        {"00,11,22,33,44,55,66,7A", false, false, false},
        {"00;11,22,33,44,55,66,77", false, false, false},
        {"000,11,22,33,44,55,66,7", false, false, false},
        {"00,11,22,33,44,55,66,77,", true, false, false},  // any 24 characters
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCipherPhrase24(c.text), c.phrase24) << c.text;
        EXPECT_EQ(IsCipherPhrase12(c.text), c.phrase12) << c.text;
        EXPECT_EQ(IsEnvelopeKeyText(c.text), c.envelopeKey) << c.text;
    }
    // The three calls are joined by ||, so the expectation holds only if each of them refuses
    // null.
    EXPECT_FALSE(IsCipherPhrase24(nullptr) || IsCipherPhrase12(nullptr) ||
                 IsEnvelopeKeyText(nullptr));
}

TEST(LibraryKeys, ReadTheKeyFileLineByLine) {
    // The expected column is the text Describe gives, with the 24-character phrase first, then the
    // 12-character phrase, then the envelope key. One string thus checks the values read and those
    // that must stay missing.
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"all three, blanks around names and values, CRLF",
         "# keys\r\n\r\n  cipher_phrase_24 = " + std::string(kP24) +
             "\r\ncipher_phrase_12=" + kP12 + "\t\r\nenvelope_default_key =\t" + kEnv + "\r\n",
         std::string(kP24) + " | " + kP12 + " | " + kEnv},
        {"last line without a newline", std::string("cipher_phrase_12 = ") + kP12,
         std::string("(missing) | ") + kP12 + " | (missing)"},
        {"blanks inside a value belong to it", "cipher_phrase_24 = FILE PHRASE 24 CHARACTER\n",
         "FILE PHRASE 24 CHARACTER | (missing) | (missing)"},
        {"wrong lengths and forms are missing",
         "cipher_phrase_24 = SHORT\ncipher_phrase_12 = FILEPHRASE123\n"
         "envelope_default_key = 01-23-45-67-89-01-23-45\n",
         "(missing) | (missing) | (missing)"},
        {"a later line replaces an earlier one, even with a bad value",
         std::string("cipher_phrase_12 = ") + kP12 + "\ncipher_phrase_12 = bad\n" +
             "cipher_phrase_24 = bad\ncipher_phrase_24 = " + kP24 + "\n",
         std::string(kP24) + " | (missing) | (missing)"},
        {"comments, unknown names, lines without '=', case of names",
         std::string("# cipher_phrase_12 = ") + kP12 + "\n  #cipher_phrase_24 = " + kP24 +
             "\nother = 1\ncipher_phrase_12 " + kP12 + "\nCIPHER_PHRASE_12 = " + kP12 +
             "\ncipher_phrase_1 = " + kP12 + "\n",
         "(missing) | (missing) | (missing)"},
        {"an empty file", "", "(missing) | (missing) | (missing)"},
    };
    for (const Case& c : cases) {
        KeySettings settings = ParseKeyFileText(c.text.data(), c.text.size());
        EXPECT_EQ(Describe(settings.View()), c.expected) << c.what;
    }
}

// Saves the key variables and puts the test program's back afterwards.
class KeySources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Test cases run as processes side by side: a file of its own for each.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name alone would not keep apart two processes that run the same test, so a
        // random number is added. Only the path is made here; a test that needs the file writes
        // it.
        path = ::testing::TempDir() + "poscomm_keys_" + info->name() + "_" +
               std::to_string(std::random_device{}()) + ".keys";
        // Key variables already set in the process would win over the file under test, so they are
        // cleared before each test body.
        ClearAll();
    }
    void TearDown() override {
        std::remove(path.c_str());
        ClearAll();
        // This comes after ClearAll, because the reverse order would clear the key variables again
        // for tests that run later in this process.
        test::UseTestKeys();
    }
    static void ClearAll() {
        for (const char* name :
             {kPhrase24Variable, kPhrase12Variable, kEnvelopeKeyVariable, kKeyFileVariable})
            test::SetVariable(name, nullptr);
    }
    // Each call replaces the earlier contents, which lets one test try several files under one
    // path. Binary mode keeps the bytes as given on platforms that translate line ends. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void WriteKeyFile(const std::string& text) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    std::string path;
};

const std::string kFullFile = std::string("cipher_phrase_24 = ") + kP24 +
                              "\ncipher_phrase_12 = " + kP12 + "\nenvelope_default_key = " + kEnv +
                              "\n";

TEST_F(KeySources, ReadAFileOrNothing) {
    WriteKeyFile(kFullFile);
    // Describe copies the values into a string within this statement, so the temporary settings
    // outlive whatever pointers their view holds.
    EXPECT_EQ(Describe(ReadKeyFile(path).View()), std::string(kP24) + " | " + kP12 + " | " + kEnv);
    EXPECT_EQ(Describe(ReadKeyFile(path + ".absent").View()), "(missing) | (missing) | (missing)");
    // The three valid lines still stand at the front and the added 70000 characters form just a
    // comment line. The missing values therefore come from the size alone, and no part of an
    // oversized file is used.
    WriteKeyFile(kFullFile + std::string(70000, '#'));  // larger than any key file
    EXPECT_EQ(Describe(ReadKeyFile(path).View()), "(missing) | (missing) | (missing)");
}

TEST_F(KeySources, TakeTheFileBesideTheLibraryWhenNothingElseIsSet) {
    WriteKeyFile(kFullFile);
    EXPECT_EQ(Describe(LoadKeySettings(path).View()),
              std::string(kP24) + " | " + kP12 + " | " + kEnv);
    // With no path and no variable set there is no source left, which gives missing values, not an
    // error.
    EXPECT_EQ(Describe(LoadKeySettings("").View()), "(missing) | (missing) | (missing)");
}

TEST_F(KeySources, PreferTheFileNamedInTheEnvironment) {
    WriteKeyFile(kFullFile);
    test::SetVariable(kKeyFileVariable, path.c_str());
    // The argument names a file that does not exist, so the values can only come from the file
    // named in the variable.
    EXPECT_EQ(Describe(LoadKeySettings(path + ".absent").View()),
              std::string(kP24) + " | " + kP12 + " | " + kEnv);
    // Now the roles are swapped: the good file is the argument and the variable names an absent
    // one. The variable still decides, and there is no fallback to the argument.
    test::SetVariable(kKeyFileVariable, (path + ".absent").c_str());
    EXPECT_EQ(Describe(LoadKeySettings(path).View()), "(missing) | (missing) | (missing)");
}

// The steps build on each other, as variables set in one step stay set for the next. The argument
// is empty throughout, so file values arrive only through kKeyFileVariable.
TEST_F(KeySources, TakeEachValueSetInTheEnvironmentBeforeTheFile) {
    WriteKeyFile(kFullFile);
    test::SetVariable(kKeyFileVariable, path.c_str());
    test::SetVariable(kPhrase12Variable, "ENVPHRASE-12");
    EXPECT_EQ(Describe(LoadKeySettings("").View()),
              std::string(kP24) + " | ENVPHRASE-12 | " + kEnv);

    // A value set in the environment decides, even when it is of the wrong form.
    test::SetVariable(kPhrase24Variable, "TOO-SHORT");
    // The source is chosen before the form is checked: "TOO-SHORT" hides the file's valid phrase
    // and is then refused itself, which leaves the value missing.
    EXPECT_EQ(Describe(LoadKeySettings("").View()),
              std::string("(missing) | ENVPHRASE-12 | ") + kEnv);

    // Set but empty counts as not set.
    test::SetVariable(kPhrase24Variable, "");
    EXPECT_EQ(Describe(LoadKeySettings("").View()),
              std::string(kP24) + " | ENVPHRASE-12 | " + kEnv);

    // All three in the environment: no file is needed.
    test::SetVariable(kKeyFileVariable, (path + ".absent").c_str());
    // This phrase has exactly 24 characters. The 12-character phrase is still set from the first
    // step, so only two variables are added here.
    test::SetVariable(kPhrase24Variable, "ENVPHRASE-24-CHARACTERS!");
    test::SetVariable(kEnvelopeKeyVariable, "99,88,77,66,55,44,33,22");
    EXPECT_EQ(Describe(LoadKeySettings("").View()),
              "ENVPHRASE-24-CHARACTERS! | ENVPHRASE-12 | 99,88,77,66,55,44,33,22");
}

// This needs the test keys to be in force at the first GetLibraryKeys call of the process,
// whichever test makes that call.
TEST(LibraryKeys, AreReadOncePerProcess) {
    const LibraryKeys& keys = GetLibraryKeys();
    EXPECT_EQ(Describe(keys), std::string(test::kTestPhrase24) + " | " + test::kTestPhrase12 +
                                  " | " + test::kTestEnvelopeKey);
    // The new value has a valid length of 12, so a second reading of the environment would accept
    // it and show up in the comparison below.
    test::SetVariable(kPhrase12Variable, "CHANGED-LATE");
    EXPECT_EQ(&GetLibraryKeys(), &keys);
    EXPECT_STREQ(GetLibraryKeys().cipherPhrase12, test::kTestPhrase12);
    test::UseTestKeys();
}

}  // namespace
}  // namespace poscomm
