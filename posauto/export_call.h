#ifndef POSAUTO_EXPORT_CALL_H
#define POSAUTO_EXPORT_CALL_H

// How a transaction method fills the arguments of one poscomm export: one
// entry per argument position, naming where its buffer's text comes from and
// the least buffer size that poscomm needs at that position.

#include "posauto/library_binding.h"
#include "posauto/qel_tarvix_class.h"

namespace poscomm {

enum class From {
    Setting,   // a setting; the buffer comes back into it
    Field,     // a fixed-width answer field; comes back by the fixed-width rule
    Argument,  // the method's local copy of one of its arguments; comes back into it
    Constant,  // a fixed text; dropped afterwards
    Random,    // the call's Random3Digits() value; dropped afterwards
};

struct ArgumentSource {
    From from;
    int which;             // Setting, Field or argument index
    const char* constant;  // From::Constant only
    unsigned minSize;      // least buffer size in bytes, terminator included
};

struct ExportCall {
    Export which;
    const ArgumentSource* arguments;
    int count;
};

}  // namespace poscomm

#endif
