#ifndef POSCOMM_TESTS_RELIABILITY_GUARDED_OUTPUTS_H
#define POSCOMM_TESTS_RELIABILITY_GUARDED_OUTPUTS_H

// The caller's output buffers of a card or point call, at the exports'
// minimum sizes, each between two runs of canary bytes, so that a test sees
// a write outside a buffer and whether the call wrote a buffer at all.

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/card/card_transaction.h"

namespace poscomm_test {

class GuardedBuffer {
  public:
    static constexpr size_t kCanary = 16;
    static constexpr unsigned char kCanaryByte = 0xA5;

    // A marker text fills an output; an in/out buffer starts empty.
    GuardedBuffer(size_t size, bool marker) : size(size), bytes(size + 2 * kCanary, kCanaryByte) {
        std::memset(Get(), 0, size);
        if (marker) std::memset(Get(), 'm', size - 1);
        initial.assign(Get(), Get() + size);
    }
    char* Get() { return reinterpret_cast<char*>(bytes.data() + kCanary); }
    // An in/out buffer's value on the way in; it counts as the untouched state.
    void Set(const char* text) {
        std::memset(Get(), 0, size);
        std::strncpy(Get(), text, size - 1);
        initial.assign(Get(), Get() + size);
    }
    std::string Text() const { return reinterpret_cast<const char*>(bytes.data() + kCanary); }
    bool CanariesIntact() const {
        for (size_t i = 0; i < kCanary; ++i)
            if (bytes[i] != kCanaryByte || bytes[kCanary + size + i] != kCanaryByte) return false;
        return true;
    }
    bool HoldsText() const { return std::memchr(bytes.data() + kCanary, 0, size) != nullptr; }
    bool Untouched() const {
        return std::memcmp(bytes.data() + kCanary, initial.data(), size) == 0;
    }

  private:
    size_t size;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> initial;
};

struct GuardedOutputs {
    GuardedBuffer ApprovedCode{2, true}, ResponseText{101, true}, ResponseCode{5, true},
        Authcode{7, false}, Hostlogkey{19, false}, InstNumber{3, true}, InstAmount{13, true},
        extReply{11, true}, message1{121, true}, message2{121, true}, message3{121, true},
        message4{121, true}, Point{10, true}, PointTL{13, true}, TPPoint{10, true},
        TPPointTL{13, true};

    poscomm::CardTransactionOutputs Pointers() {
        poscomm::CardTransactionOutputs out;
        out.ApprovedCode = ApprovedCode.Get();
        out.ResponseText = ResponseText.Get();
        out.ResponseCode = ResponseCode.Get();
        out.Authcode = Authcode.Get();
        out.Hostlogkey = Hostlogkey.Get();
        out.InstNumber = InstNumber.Get();
        out.InstAmount = InstAmount.Get();
        out.extReply = extReply.Get();
        out.message1 = message1.Get();
        out.message2 = message2.Get();
        out.message3 = message3.Get();
        out.message4 = message4.Get();
        out.Point = Point.Get();
        out.PointTL = PointTL.Get();
        out.TPPoint = TPPoint.Get();
        out.TPPointTL = TPPointTL.Get();
        return out;
    }

    std::vector<const GuardedBuffer*> All() const {
        return {&ApprovedCode, &ResponseText, &ResponseCode, &Authcode, &Hostlogkey, &InstNumber,
                &InstAmount,   &extReply,     &message1,     &message2, &message3,   &message4,
                &Point,        &PointTL,      &TPPoint,      &TPPointTL};
    }
    // Every buffer intact around and a terminated text inside.
    bool Sound() const {
        for (const GuardedBuffer* b : All())
            if (!b->CanariesIntact() || !b->HoldsText()) return false;
        return true;
    }
    // Nothing but ApprovedCode written.
    bool OnlyApprovedCodeWritten() const {
        const auto all = All();
        for (size_t i = 1; i < all.size(); ++i)
            if (!all[i]->Untouched()) return false;
        return true;
    }
    // The texts of every buffer, to compare two calls.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const GuardedBuffer* b : All()) texts.push_back(b->Text());
        return texts;
    }
};

}  // namespace poscomm_test

#endif
