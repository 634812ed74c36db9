// poshost's handling of one request, in process: the fuzzed bytes are the
// request frame (STX to LRC), enciphered as a terminal sends it (plain under
// "1111", or in the secure envelope under the default key), then deciphered
// by the host's codec, parsed and booked by the simulator against books in
// memory whose journal goes to /dev/null (so that every booking goes through
// the commit before its answer), and the answer enciphered back. Each input
// gets a host of its own, so that a finding replays alone.
// Selector bits: 0 the bytes are the whole frame as fuzzed (else they are what
// stands between STX and ETX, and the harness frames them), 1 the
// envelope, 2 and 3 which card of the host's state the request may refer to
// is booked first (none, a sale, an authorisation, a point usage), so that
// captures, returns and reversals find something to change.
// What must hold: nothing throws; the log text is one line of printable
// ASCII; an answer is a whole frame (STX ... ETX, LRC) inside the cipher
// frame and goes back enciphered in the request's mode.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "tools/poshost/books/book_store.h"
#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/campaign_table.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/host_log.h"
#include "tools/poshost/server/host_simulator.h"
#include "tools/poshost/wire/wire_codec.h"

namespace {

using poscomm_fuzz::Require;

constexpr unsigned char kSTX = 0x02, kETX = 0x03;

struct Host {
    Host() : state(50000), simulator(state, scenario, campaigns, plans) {
        log.SetQuiet(true);
        std::string error;
        Require(books.Open("", error) && books.AttachJournal("/dev/null", error) &&
                    state.Load(books, error),
                "the books open");
        books.OnFailure([this] { return state.Rebuild(books); });
        simulator.SetBooks(&books);
    }
    poshost::HostLog log;
    poshost::HostState state;
    poshost::Scenario scenario;
    poshost::CampaignTable campaigns;
    poshost::PlanTable plans;
    poshost::HostSimulator simulator;
    poshost::BookStore books{&log};
};

unsigned char Lrc(const std::string& frame, std::size_t end) {
    unsigned char lrc = 0;
    for (std::size_t i = 1; i < end; ++i) lrc ^= static_cast<unsigned char>(frame[i]);
    return lrc;
}

bool OneLineOfAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

poshost::Booking Request(int64_t amount) {
    poshost::Booking b;
    b.mid = "0123456789";
    b.tid = "12345678";
    b.orderid = "ORDER0000000000000000001";
    b.amount = amount;
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    poscomm_fuzz::UseTestKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const poscomm_fuzz::Selected in = poscomm_fuzz::Select(data, size);
    if (in.size == 0 || in.size > poshost::kCipherFrame) return 0;
    const auto host = std::make_unique<Host>();

    // Something for a capture, return or reversal to refer to.
    switch ((in.selector >> 2) & 3) {
        case 1:
            host->state.Sale(Request(1500));
            break;
        case 2:
            host->state.Authorise(Request(1500));
            break;
        case 3:
            host->state.PointUsage("fuzz-card", 10, Request(10));
            break;
        default:
            break;
    }

    std::string frame(reinterpret_cast<const char*>(in.data), in.size);
    if (!(in.selector & 1)) {
        frame = static_cast<char>(kSTX) + frame + static_cast<char>(kETX);
        frame += static_cast<char>(Lrc(frame, frame.size()));
    }
    if (frame.size() > poshost::kCipherFrame) return 0;

    unsigned char block[poshost::kWireCapacity] = {};
    std::memcpy(block, frame.data(), frame.size());
    std::string wire;
    const bool envelope = in.selector & 2;
    if (envelope) {
        poscomm::CSecureEnvelope sealed;
        sealed.SetMid("0123456789");
        sealed.SetVersionText(" 2.3.4");
        int length = 0;
        if (sealed.Build(poscomm::test::kTestEnvelopeKey, reinterpret_cast<char*>(block),
                         &length) <= 0)
            return 0;
        wire.assign(reinterpret_cast<char*>(block), static_cast<std::size_t>(length));
    } else {
        if (poscomm::EncryptMessage("1111", block, block).Failed()) return 0;
        wire.assign(reinterpret_cast<char*>(block), 1056);
    }

    poshost::KeyConfig keys;
    const poshost::DecodedRequest request = poshost::DecodeRequest(wire, "127.0.0.1", keys);
    if (!request.ok) return 0;  // a frame that does not check out is closed unanswered
    poshost::RequestRecord record;
    record.at = "2026-12-24T12:00:00.000Z";
    record.peer = "127.0.0.1";
    record.mode = request.mode;
    record.id = host->books.NextRequestId();
    const poshost::HandledRequest handled =
        host->simulator.Handle(request.message, request.mode, &record);
    Require(OneLineOfAscii(handled.summary), "the log text is one line of printable ASCII");
    Require(OneLineOfAscii(record.summary) && OneLineOfAscii(record.result),
            "the stored request is printable ASCII");
    if (!handled.recorded) host->books.Store(record, nullptr, false);
    if (handled.answer.empty()) return 0;
    const std::string& answer = handled.answer;
    Require(answer.size() >= 3 && answer.size() <= poshost::kCipherFrame,
            "the answer fits the frame");
    Require(static_cast<unsigned char>(answer[0]) == kSTX &&
                static_cast<unsigned char>(answer[answer.size() - 2]) == kETX,
            "the answer is framed");
    Require(static_cast<unsigned char>(answer.back()) == Lrc(answer, answer.size() - 1),
            "the answer's LRC holds");
    std::string error;
    const std::string back = poshost::EncodeAnswer(answer, request, false, error);
    Require(!back.empty(), "the answer is enciphered");
    Require(envelope || back.size() == 1056, "a plain answer is a cipher frame");
    return 0;
}
