// The transaction methods as the class header, the COM object's header and
// the type library declare them, against the method rows they run by: the
// same members in the same order, the same argument names, the same defaults,
// and the dispatch ids that registered clients bind to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "posauto/transaction_methods.h"

namespace poscomm {
namespace {

struct Declared {
    std::string name;
    long dispatchId = 0;
    std::vector<std::string> arguments;
    std::vector<std::string> defaults;  // "" where the argument has none
};

std::string Source(const std::string& path) {
    std::ifstream in(std::string(POSAUTO_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::string part;
    int depth = 0;  // commas inside [in, optional] belong to the attribute list
    for (char c : list) {
        if (c == '[' || c == '(') ++depth;
        if (c == ']' || c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Every declaration of a Do... member: what precedes its name, then the text
// between its parentheses; arguments named result are the return value.
std::vector<Declared> DeclaredMembers(const std::string& text, const std::string& before) {
    std::vector<Declared> found;
    const std::regex member(before + R"re(\s+(Do\w+)\(([^;]*?)\)\s*(override)?;)re");
    const std::regex argument(R"re(^[\s\S]*?(\w+)\s*(=\s*"([^"]*)")?\s*$)re");
    const std::regex idlDefault(R"re(defaultvalue\("([^"]*)"\))re");
    for (std::sregex_iterator m(text.begin(), text.end(), member), end; m != end; ++m) {
        Declared d;
        d.name = (*m)[(*m).size() - 3].str();
        if ((*m).size() > 4) d.dispatchId = std::stol((*m)[1].str(), nullptr, 16);
        for (const std::string& part : Split((*m)[(*m).size() - 2].str())) {
            std::smatch a;
            if (!std::regex_match(part, a, argument) || a[1] == "result") continue;
            d.arguments.push_back(a[1]);
            std::smatch v;
            if (a[2].matched)
                d.defaults.push_back(a[3]);
            else if (std::regex_search(part, v, idlDefault))
                d.defaults.push_back(v[1]);
            else
                d.defaults.push_back("");
        }
        found.push_back(d);
    }
    return found;
}

void ExpectRows(const std::vector<Declared>& declared, const char* where, bool withIds) {
    ASSERT_EQ(declared.size(), static_cast<size_t>(kMethodCount)) << where;
    for (int i = 0; i < kMethodCount; ++i) {
        const MethodRow& row = methods::kRows[i];
        const Declared& d = declared[i];
        SCOPED_TRACE(std::string(where) + ": " + row.name);
        EXPECT_EQ(d.name, row.name);
        if (withIds) {
            EXPECT_EQ(d.dispatchId, row.dispatchId);
        }
        ASSERT_EQ(static_cast<int>(d.arguments.size()), ArgumentCount(row));
        for (int a = 0; a < ArgumentCount(row); ++a) {
            EXPECT_EQ(d.arguments[a], row.arguments[a].name) << "argument " << a + 1;
            const char* text = row.arguments[a].defaultText;
            if (d.defaults[a] != "*") {
                EXPECT_EQ(d.defaults[a], text ? text : "") << "argument " << a + 1;
            }
        }
    }
}

TEST(PosautoInterface, TheClassDeclaresTheMethodsOfItsRows) {
    ExpectRows(DeclaredMembers(Source("posauto/qel_tarvix_class.h"), "std::string"),
               "qel_tarvix_class.h", false);
}

TEST(PosautoInterface, TheTypeLibraryDeclaresTheMethodsOfTheRowsUnderTheirIds) {
    ExpectRows(DeclaredMembers(Source("posauto/com/posauto.idl"),
                               R"re(\[id\((0x[0-9A-Fa-f]+)\)\]\s+HRESULT)re"),
               "posauto.idl", true);
}

TEST(PosautoInterface, TheComObjectDeclaresTheMethodsOfTheRows) {
    std::vector<Declared> shims =
        DeclaredMembers(Source("posauto/com/tarvix_object.h"), "STDMETHODIMP");
    // C++ declarations of the COM members carry no defaults.
    for (Declared& d : shims)
        for (std::string& text : d.defaults) text = "*";
    ExpectRows(shims, "tarvix_object.h", false);
}

}  // namespace
}  // namespace poscomm
