#ifndef POSAUTO_TRANSACTION_METHOD_H
#define POSAUTO_TRANSACTION_METHOD_H

// The shapes of the automation class's two tables. An export's parameter list
// (export_parameters.h) names each parameter of the poscomm export once, with
// what the class passes there unless a method says otherwise. A method row
// (transaction_methods.h) names its export, its own arguments, and only what
// it overrides: an argument feeds the export's parameter of the same name.

#include <cstddef>

#include "posauto/library_binding.h"
#include "posauto/qel_tarvix_class.h"

namespace poscomm {

enum class From {
    Given,     // no default: the method gives it (an argument or an override)
    Setting,   // a setting; the buffer comes back into it
    Field,     // a fixed-width answer field; comes back by the fixed-width rule
    Argument,  // the method's local copy of one of its arguments; comes back into it
    Constant,  // a fixed text; dropped afterwards
    Random,    // the call's Random3Digits() value; dropped afterwards
    Campaign,  // a campaign record: its table entry is blanked, the record goes out
               // as blanks and comes back into the entry as code and message
};

// Where the text of one argument position comes from, and the least buffer
// size that poscomm needs there.
struct ArgumentSource {
    From from = From::Given;
    int which = 0;                   // Setting, Field, argument index or campaign index
    const char* constant = nullptr;  // From::Constant only
    unsigned minSize = 0;            // least buffer size in bytes, terminator included
};

constexpr ArgumentSource S(QELTarvixClass::Setting s) {
    return {From::Setting, s, nullptr, 0};
}
constexpr ArgumentSource F(QELTarvixClass::Field f) {
    return {From::Field, f, nullptr, 0};
}
constexpr ArgumentSource C(const char* text) {
    return {From::Constant, 0, text, 0};
}
constexpr ArgumentSource R() {
    return {From::Random, 0, nullptr, 0};
}
constexpr ArgumentSource K(int campaign) {
    return {From::Campaign, campaign, nullptr, 0};
}
constexpr ArgumentSource kGiven{};

// One parameter of an export, as poscomm.h names it.
struct Parameter {
    const char* name;
    ArgumentSource source;  // unless the method says otherwise
    unsigned minSize = 0;   // least buffer size that poscomm needs there
};

struct ParameterList {
    const Parameter* parameters;
    int count;

    template <std::size_t N>
    constexpr ParameterList(const Parameter (&list)[N])
        : parameters(list), count(static_cast<int>(N)) {}
};

// One argument of a method, in declaration order.
struct MethodArgument {
    const char* name = nullptr;         // null: after the last argument
    const char* defaultText = nullptr;  // optional arguments only
};

// A parameter of the export that the method fills otherwise.
struct Override {
    const char* parameter = nullptr;  // null: an unused entry
    ArgumentSource source;
};

// An answer field set after the call from one of the method's arguments as the
// export left it, or blanked.
struct Kept {
    QELTarvixClass::Field field = QELTarvixClass::kFieldCount;  // kFieldCount: an unused entry
    const char* argument = nullptr;                             // null: the field is blanked
};

constexpr int kMostArguments = 9;
constexpr int kMostOverrides = 5;
constexpr int kMostKept = 3;

struct MethodRow {
    QELTarvixClass::Method method;
    const char* name;  // the member, in the class, the COM interface and the type library
    long dispatchId;   // in the type library; clients bind to it
    QELTarvixClass::Method runs;  // the method whose call it makes: itself, or the one it is
    Export which;
    MethodArgument arguments[kMostArguments + 1];
    Override overrides[kMostOverrides + 1];
    Kept kept[kMostKept + 1];
};

constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr int ArgumentCount(const MethodRow& row) {
    int n = 0;
    while (row.arguments[n].name) ++n;
    return n;
}

// The index of the method's argument of that name, or -1.
constexpr int ArgumentIndex(const MethodRow& row, const char* name) {
    for (int i = 0; row.arguments[i].name; ++i) {
        if (SameName(row.arguments[i].name, name)) return i;
    }
    return -1;
}

// What the method passes at the parameter: its override, else its argument of
// the same name, else the export's default; From::Given when none of them.
constexpr ArgumentSource SourceOf(const MethodRow& row, const Parameter& parameter) {
    ArgumentSource source = parameter.source;
    const int argument = ArgumentIndex(row, parameter.name);
    if (argument >= 0) source = {From::Argument, argument, nullptr, 0};
    for (int i = 0; row.overrides[i].parameter; ++i) {
        if (SameName(row.overrides[i].parameter, parameter.name)) source = row.overrides[i].source;
    }
    source.minSize = parameter.minSize;
    return source;
}

}  // namespace poscomm

#endif
