#ifndef POSAUTO_TRANSACTION_METHOD_H
#define POSAUTO_TRANSACTION_METHOD_H

// One transaction method of the automation class as data: the poscomm export
// it calls, where the text of each of the export's arguments comes from, and
// which answer fields it sets from its own arguments after the call.

#include <array>
#include <cstddef>

#include "posauto/library_binding.h"
#include "posauto/qel_tarvix_class.h"

namespace poscomm {

enum class From {
    Setting,   // a setting; the buffer comes back into it
    Field,     // a fixed-width answer field; comes back by the fixed-width rule
    Argument,  // the method's local copy of one of its arguments; comes back into it
    Constant,  // a fixed text; dropped afterwards
    Random,    // the call's Random3Digits() value; dropped afterwards
    Campaign,  // a campaign record: its table entry is blanked, the record goes out
               // as blanks and comes back into the entry as code and message
};

// One argument position of an export, and the least buffer size that poscomm
// needs there.
struct ArgumentSource {
    From from;
    int which;             // Setting, Field, argument index or campaign index
    const char* constant;  // From::Constant only
    unsigned minSize;      // least buffer size in bytes, terminator included
};

// The argument positions of an export, in order.
struct ArgumentTable {
    const ArgumentSource* sources;
    int count;

    template <size_t N>
    constexpr ArgumentTable(const ArgumentSource (&table)[N])
        : sources(table), count(static_cast<int>(N)) {}
    template <size_t N>
    constexpr ArgumentTable(const std::array<ArgumentSource, N>& table)
        : sources(table.data()), count(static_cast<int>(N)) {}
};

// An argument whose text, as the export left it, is a field of the answer.
constexpr int kBlank = -1;  // instead of an argument: the field is blanked
struct StoreBack {
    QELTarvixClass::Field field = QELTarvixClass::kFieldCount;  // kFieldCount: an unused entry
    int argument = kBlank;
};

struct TransactionMethod {
    QELTarvixClass::Method method;
    Export which;
    ArgumentTable arguments;
    StoreBack storedBack[3];  // after the call, in this order
};

}  // namespace poscomm

#endif
