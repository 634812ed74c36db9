// A missing library or export fails only the method, with an error that the
// caller sees; nothing is kept from a failed binding, so a later call binds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "posauto/qel_tarvix_class.h"
#include "recording_poscomm.h"

namespace poscomm {
namespace {

using namespace std::string_literals;

const std::string kCard = "4000000000000002";

// The campaign accessors take their index by reference, as the server's do.
std::string CampMessage(const QELTarvixClass& object, short index) {
    return object.GetCampMessage(index);
}

struct MethodCase {
    const char* name;
    std::function<std::string(QELTarvixClass&)> run;
};

const MethodCase kMethods[] = {
    {"DoAuthTran",
     [](QELTarvixClass& o) { return o.DoAuthTran(kCard, "3012", "123", "", "1", "TL", "00"); }},
    {"DoSaleTran",
     [](QELTarvixClass& o) { return o.DoSaleTran(kCard, "3012", "123", "", "1", "TL", "00"); }},
    {"DoCaptTran", [](QELTarvixClass& o) { return o.DoCaptTran("k", "a", "1", "TL", "00"); }},
    {"DoAuthReverseTran", [](QELTarvixClass& o) { return o.DoAuthReverseTran("k", "a"); }},
    {"DoSaleReverseTran", [](QELTarvixClass& o) { return o.DoSaleReverseTran("k", "a"); }},
    {"DoCaptReverseTran", [](QELTarvixClass& o) { return o.DoCaptReverseTran("k", "a"); }},
    {"DoReturnTran", [](QELTarvixClass& o) { return o.DoReturnTran("k", "a", "1", "TL"); }},
    {"DoReturnReverseTran", [](QELTarvixClass& o) { return o.DoReturnReverseTran("k", "a"); }},
    {"DoPointUsageTran",
     [](QELTarvixClass& o) { return o.DoPointUsageTran(kCard, "3012", "", "1", "TL"); }},
    {"DoPointInquiryTran", [](QELTarvixClass& o) { return o.DoPointInquiryTran(kCard, "3012"); }},
    {"DoPointReverseTran", [](QELTarvixClass& o) { return o.DoPointReverseTran("k"); }},
    {"DoVFTInquiry", [](QELTarvixClass& o) { return o.DoVFTInquiry(kCard, "1", "06", "VF01"); }},
    {"DoVFTSale",
     [](QELTarvixClass& o) {
         return o.DoVFTSale(kCard, "3012", "123", "", "1", "TL", "06", "VF01");
     }},
    {"DoVFTSaleReverse", [](QELTarvixClass& o) { return o.DoVFTSaleReverse("k", "a"); }},
    {"DoKOIInquiryTran", [](QELTarvixClass& o) { return o.DoKOIInquiryTran(kCard); }},
};

void ExpectFailure(const char* library, AutomationError::Kind kind, const char* wording) {
    setenv("POSAUTO_POSCOMM", library, 1);
    QELTarvixClass object;
    for (const MethodCase& m : kMethods) {
        try {
            m.run(object);
            ADD_FAILURE() << m.name << " ran without the library";
        } catch (const std::runtime_error& error) {
            const auto* automation = dynamic_cast<const AutomationError*>(&error);
            ASSERT_NE(automation, nullptr) << m.name;
            EXPECT_EQ(automation->kind(), kind) << m.name;
            EXPECT_NE(std::string(error.what()).find(wording), std::string::npos)
                << m.name << ": " << error.what();
        }
        EXPECT_EQ(object.GetApprovedCode(), "0") << m.name;
        EXPECT_EQ(object.GetResponseText(), "") << m.name;
        EXPECT_EQ(object.GetHostlogkey(), "") << m.name;
        EXPECT_EQ(object.GetAuthcode(), "") << m.name;
        EXPECT_EQ(CampMessage(object, 1), "") << m.name;
    }
}

// One test, in this order: the binding kept for the process is what it checks.
TEST(MissingLibrary, FailsEachMethodUntilTheLibraryIsThere) {
    ExpectFailure("/nonexistent/libposcomm.so", AutomationError::Kind::LibraryMissing,
                  "could not be loaded");
    // A library without the exports: posauto's own.
    ExpectFailure(POSAUTO_PATH, AutomationError::Kind::ExportMissing, "has no export Qel_");

    // An answer that an earlier method left is blank after a method that
    // fails: only the point reversal is bound here, and it fills the answer
    // before each of the others fails.
    setenv("POSAUTO_POSCOMM", RECORDER_PATH, 1);
    QELTarvixClass object;
    const RecorderReply answer = {100,
                                  {{9, "1"s},
                                   {10, "APPROVED\0"s},
                                   {11, "00\0"s},
                                   {12, "123456789012345678"s},
                                   {13, "000000050\0"s}}};
    Recorder_SetReply(&answer);
    EXPECT_EQ(object.DoPointReverseTran("123456789012345678"), "100");
    setenv("POSAUTO_POSCOMM", "/nonexistent/libposcomm.so", 1);
    for (const MethodCase& m : kMethods) {
        if (std::string(m.name) == "DoPointReverseTran") continue;
        Recorder_SetReply(&answer);
        object.DoPointReverseTran("123456789012345678");
        ASSERT_EQ(object.GetApprovedCode(), "1") << m.name;
        EXPECT_THROW(m.run(object), AutomationError) << m.name;
        const std::vector<std::string> blank = {object.GetResponseText(), object.GetResponseCode(),
                                                object.GetHostlogkey(), object.GetTPPoint()};
        EXPECT_EQ(object.GetApprovedCode(), "0") << m.name;
        for (const std::string& field : blank) EXPECT_EQ(field, "") << m.name;
    }
    Recorder_SetReply(nullptr);

    setenv("POSAUTO_POSCOMM", RECORDER_PATH, 1);
    for (const MethodCase& m : kMethods) EXPECT_EQ(m.run(object), "100") << m.name;

    // Bound now: the addresses stay even when the setting changes.
    setenv("POSAUTO_POSCOMM", "/nonexistent/libposcomm.so", 1);
    for (const MethodCase& m : kMethods) EXPECT_EQ(m.run(object), "100") << m.name;
}

}  // namespace
}  // namespace poscomm
