// The simulator on a real loopback port: the library lays out and enciphers
// the requests, the host answers, the library deciphers and reads the
// answers. Plain and enveloped mode, the key trial, the network faults, the
// KOI and VFT messages, and many clients at once.

#include "tools/poshost/server/host_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "poscomm/card/card_transaction.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/inquiry/koi_inquiry_request.h"
#include "poscomm/inquiry/koi_inquiry_response.h"
#include "poscomm/inquiry/vft_sale_request.h"
#include "poscomm/inquiry/vft_sale_response.h"
#include "poscomm/util/util.h"
#include "support/in_process_host.h"
#include "support/request_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Registered for merchant id 0123456789 in SetUpTestSuite; the envelope test uses it as the call's
// ownip.
constexpr const char* kMerchantKey = "12,34,56,78,90,12,34,56";
constexpr const char* kOtherOwnip = "10.1.2.3";

// Set once the suite's host listens. As the default argument of Exchange it is read at each call,
// so calls made after the set-up see the real port.
int gPort = 0;

// What one exchange brought back. closed tells an ended connection from one that was still open
// when the wait ran out, reads counts the arrivals that carried data, and ms runs from the
// finished connect to the end of reading.
struct Received {
    std::string bytes;
    int reads = 0;
    bool closed = false;
    int ms = 0;
};

// Sends the bytes, then reads until the host closes or waitMs pass.
Received Exchange(const std::string& wire, int waitMs = 3000, int port = gPort) {
    Received r;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return r;
    }
    const auto start = Clock::now();
    ::send(s, wire.data(), wire.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (;;) {
        const int left =
            waitMs - static_cast<int>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                             .count());
        if (left <= 0) break;
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) break;
        const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
        if (got <= 0) {
            r.closed = true;
            break;
        }
        r.bytes.append(buffer, static_cast<std::size_t>(got));
        ++r.reads;
    }
    r.ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    ::close(s);
    return r;
}

// The whole simulator, in this process, on a free loopback port.
class PoshostServer : public ::testing::Test {
  protected:
    // Starts one host for all tests of this fixture, so what it records in one test is still there
    // in the next. The timings are tied to the cases: 400 and 300 ms are the least durations the
    // delay and split cases expect, 5000 ms of silence outlasts the 800 ms that its test listens,
    // and the 2000 ms read limit is what the partial request runs into.
    static void SetUpTestSuite() {
        poshost::KeyConfig keys;
        keys.ownipKeys = {kOtherOwnip};
        keys.envelopeKeys.emplace("0123456789", kMerchantKey);
        poshost::ServerTiming timing;
        timing.delayMs = 400;
        timing.splitGapMs = 300;
        timing.silenceMs = 5000;
        timing.readLimitMs = 2000;
        host_ = new test::InProcessHost(keys, timing);
        ASSERT_TRUE(host_->Listening()) << host_->Error();
        gPort = std::stoi(host_->Port());
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }

    static test::InProcessHost* host_;
};

test::InProcessHost* PoshostServer::host_ = nullptr;

// One card or point transaction's texts, with the answer buffers.
struct CardCall {
    // The defaults make a plain sale of 15.00 that the host approves, so a test sets just the
    // fields it is about.
    int kind = poscomm::kKindCardTransaction;
    std::string ownip = "1111";
    std::string trancode = "5", ccno = "4938410000000018", amount = "1500";
    std::string authcode, hostlogkey, orderid = "ORDER0000000000000000001";
    std::string reqno = "042", instnumber = "00";

    // ParseAnswer writes into these through the pointers that RunCard hands it. The sizes include
    // the closing zero: auth takes 6 characters and key takes 18.
    char approved[2] = {}, text[101] = {}, code[5] = {}, auth[7] = {}, key[19] = {};
    char instNumber[3] = {}, instAmount[13] = {}, point[10] = {}, pointTL[13] = {};
    char tpPoint[10] = {}, tpPointTL[13] = {};
    // The "x" marks a message that the answer did not bring: it stays when the parser writes
    // nothing there.
    char message1[121] = "x", message2[121] = "x", message3[121] = "x", message4[121] = "x";

    poscomm::CardTransactionInputs Inputs() const {
        poscomm::CardTransactionInputs in;
        in.ownip = ownip.c_str();
        in.hostip = "127.0.0.1";
        in.port = "1";
        in.mid = "0123456789";
        in.tid = "12345678";
        in.ccno = ccno.c_str();
        in.expdate = "2912";
        in.extField = "";
        in.amount = amount.c_str();
        in.authcode = authcode.c_str();
        in.trancode = trancode.c_str();
        in.cvc = "123";
        in.instnumber = instnumber.c_str();
        in.orderid = orderid.c_str();
        in.hostlogkey = hostlogkey.c_str();
        in.reqno = reqno.c_str();
        in.multpoint = "00";
        in.extpoint = "000000";
        in.CurrencyCode = "TL";
        in.koicode = "";
        in.versionText = " 2.3.4";
        return in;
    }
};

enum class Mode { Plain, Envelope };

// The request of one record, checked, laid out and enciphered under the key
// text "1111", as the terminal sends it in the plain mode.
std::string PlainRequest(poscomm::CCardTransaction& record,
                         const poscomm::CardTransactionInputs& in) {
    EXPECT_EQ(record.Validate(in).code, 0);
    unsigned char request[poscomm::kCardRequestBufferSize];
    EXPECT_GT(record.BuildRequest(in, request, sizeof request), 0);
    EXPECT_FALSE(poscomm::EncryptMessage("1111", request, request).Failed());
    const std::string wire(reinterpret_cast<char*>(request), 1056);
    poscomm::SecureWipe(request, sizeof request);
    return wire;
}

// Runs the call through the library's layout and cipher and the host;
// returns the deciphered answer frame (empty when nothing usable came back).
std::string RunCard(CardCall& call, Mode mode, Received* raw = nullptr) {
    poscomm::CCardTransaction record(call.kind);
    const poscomm::CardTransactionInputs in = call.Inputs();
    EXPECT_EQ(record.Validate(in).code, 0);
    unsigned char request[poscomm::kCardRequestBufferSize];
    EXPECT_GT(record.BuildRequest(in, request, sizeof request), 0);
    std::string wire;
    poscomm::CSecureEnvelope envelope;
    if (mode == Mode::Envelope) {
        envelope.SetMid("0123456789");
        envelope.SetVersionText(" 2.3.4");
        int length = 0;
        EXPECT_GT(envelope.Build(call.ownip.c_str(), reinterpret_cast<char*>(request), &length), 0);
        wire.assign(reinterpret_cast<char*>(request), static_cast<std::size_t>(length));
    } else {
        EXPECT_FALSE(poscomm::EncryptMessage(call.ownip.c_str(), request, request).Failed());
        wire.assign(reinterpret_cast<char*>(request), 1056);
    }
    const Received received = Exchange(wire);
    if (raw) *raw = received;
    unsigned char answer[2048] = {};
    if (mode == Mode::Envelope) {
        poscomm::CSecureEnvelope back;
        unsigned length = 0;
        if (!back.Read(received.bytes.data(), static_cast<unsigned>(received.bytes.size())) ||
            !back.Decrypt(call.ownip.c_str(), reinterpret_cast<char*>(answer), &length))
            return std::string();
    } else {
        if (received.bytes.size() != 1056) return std::string();
        std::memcpy(answer, received.bytes.data(), 1056);
        EXPECT_FALSE(poscomm::DecryptMessage(call.ownip.c_str(), answer, answer).Failed());
        if (!poscomm::CheckLRCToEnd(answer + 1, 1056)) return std::string();
    }
    std::string frame(reinterpret_cast<char*>(answer), 1056);
    if (frame.compare(1, 2, "SS") == 0) return frame;  // host error answer
    poscomm::CardTransactionOutputs out;
    out.ApprovedCode = call.approved;
    out.ResponseText = call.text;
    out.ResponseCode = call.code;
    out.Authcode = call.auth;
    out.Hostlogkey = call.key;
    out.InstNumber = call.instNumber;
    out.InstAmount = call.instAmount;
    out.message1 = call.message1;
    out.message2 = call.message2;
    out.message3 = call.message3;
    out.message4 = call.message4;
    out.Point = call.point;
    out.PointTL = call.pointTL;
    out.TPPoint = call.tpPoint;
    out.TPPointTL = call.tpPointTL;
    EXPECT_EQ(record.ParseAnswer(answer, 1056, in, out), 100);
    return frame;
}

TEST_F(PoshostServer, AnswersWithTheKeyThatOpenedTheRequest) {
    for (const char* ownip : {"1111", "127.0.0.1", kOtherOwnip}) {
        SCOPED_TRACE(ownip);
        CardCall sale;
        sale.ownip = ownip;
        ASSERT_FALSE(RunCard(sale, Mode::Plain).empty());
        EXPECT_STREQ(sale.approved, "1");
        EXPECT_EQ(std::strlen(sale.auth), 6u);
        EXPECT_EQ(std::strlen(sale.key), 18u);
    }
    // A key text the host does not know: no answer, the connection closes.
    CardCall stranger;
    stranger.ownip = "10.9.9.9";
    Received raw;
    EXPECT_TRUE(RunCard(stranger, Mode::Plain, &raw).empty());
    // closed together with empty bytes shows that the host hung up; a host that kept waiting would
    // leave closed false after 3000 ms.
    EXPECT_TRUE(raw.closed);
    EXPECT_TRUE(raw.bytes.empty());
}

TEST_F(PoshostServer, RunsAnAuthorisationItsCaptureAndTheirReversal) {
    CardCall auth;
    auth.trancode = "0";
    // 1500 over 3 instalments gives 500 each, which comes back as "03" and "000000000500".
    auth.instnumber = "3";
    ASSERT_FALSE(RunCard(auth, Mode::Plain).empty());
    ASSERT_STREQ(auth.approved, "1");
    EXPECT_STREQ(auth.instNumber, "03");
    EXPECT_STREQ(auth.instAmount, "000000000500");
    EXPECT_STREQ(auth.point, "00000015");  // one point per whole unit of 15.00

    CardCall capture;
    capture.trancode = "1";
    // No card goes out: the capture refers to the authorisation by the two values that its answer
    // returned.
    capture.ccno = "";
    capture.authcode = auth.auth;
    capture.hostlogkey = auth.key;
    ASSERT_FALSE(RunCard(capture, Mode::Plain).empty());
    EXPECT_STREQ(capture.approved, "1");
    // The copy sends the same authcode and hostlogkey again; the host remembers the first capture
    // and answers 0094. The output buffers copied along are overwritten by the new answer.
    CardCall again = capture;
    ASSERT_FALSE(RunCard(again, Mode::Plain).empty());
    EXPECT_STREQ(again.approved, "0");
    EXPECT_STREQ(again.code, "0094");

    CardCall reversal;
    reversal.kind = poscomm::kKindCardReversal;
    reversal.trancode = "1";
    reversal.hostlogkey = capture.key;
    ASSERT_FALSE(RunCard(reversal, Mode::Plain).empty());
    EXPECT_STREQ(reversal.approved, "1");
    CardCall twice = reversal;
    ASSERT_FALSE(RunCard(twice, Mode::Plain).empty());
    EXPECT_STREQ(twice.approved, "0");
    EXPECT_STREQ(twice.code, "0095");
}

TEST_F(PoshostServer, AnswersEnvelopesUnderTheMerchantKeyOrTheDefaultKey) {
    CardCall sale;
    sale.ownip = kMerchantKey;
    ASSERT_FALSE(RunCard(sale, Mode::Envelope).empty());
    EXPECT_STREQ(sale.approved, "1");
    CardCall declined;
    declined.ownip = "99,98,97";  // not the merchant's: only the default key would do
    Received raw;
    EXPECT_TRUE(RunCard(declined, Mode::Envelope, &raw).empty());
    EXPECT_TRUE(raw.closed);
}

TEST_F(PoshostServer, TestCardsChooseDeclinesReferralsAndHostErrors) {
    struct Case {
        const char* card;
        const char* approved;
        const char* code;
    };
    // The card number alone picks the answer; the rest of the sale stays the same. approved is "0"
    // for a decline and "2" for a referral.
    const Case cases[] = {
        {"4938410000000513", "0", "0051"},
        {"4938410000000059", "0", "0005"},
        {"4938410000001016", "2", "0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        CardCall sale;
        sale.ccno = c.card;
        ASSERT_FALSE(RunCard(sale, Mode::Plain).empty());
        EXPECT_STREQ(sale.approved, c.approved);
        EXPECT_STREQ(sale.code, c.code);
    }
    CardCall error;
    error.ccno = "4938410000002006";
    const std::string frame = RunCard(error, Mode::Plain);
    // STX, "SS" and four length digits fill places 0 to 6, so the marker starts at 7.
    EXPECT_EQ(frame.substr(7, 6), "TVXERR");

    CardCall campaign;
    campaign.ccno = "4938410000003004";
    ASSERT_FALSE(RunCard(campaign, Mode::Plain).empty());
    EXPECT_STREQ(campaign.message1, "WEEKEND OFFER: 3 EXTRA INSTALMENTS ON ELECTRONICS");
    EXPECT_STREQ(campaign.message2, "x");
    EXPECT_STREQ(campaign.message4, "DOUBLE POINTS AT PARTNER FUEL STATIONS");
}

TEST_F(PoshostServer, PlaysTheNetworkFaults) {
    struct Case {
        const char* card;
        bool answered;  // 1056 bytes came
        bool intact;    // and they check out
        int minReads;
        int minMs;
    };
    const Case cases[] = {
        {"4938410000009027", false, false, 0, 0},  // close
        {"4938410000009035", true, true, 2, 300},  // split
        {"4938410000009043", true, false, 1, 0},   // bad LRC
        {"4938410000009050", true, true, 1, 400},  // delay
        {"4938410000009068", false, false, 1, 0},  // truncate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        CardCall sale;
        sale.ccno = c.card;
        Received raw;
        const std::string frame = RunCard(sale, Mode::Plain, &raw);
        EXPECT_EQ(raw.bytes.size() == 1056, c.answered);
        EXPECT_EQ(!frame.empty(), c.intact);
        EXPECT_GE(raw.reads, c.minReads);
        EXPECT_GE(raw.ms, c.minMs);
        EXPECT_TRUE(raw.closed);
    }
    // Silence: the connection stays open without a byte.
    CardCall silent;
    silent.ccno = "4938410000009019";
    poscomm::CCardTransaction record(silent.kind);
    const Received quiet = Exchange(PlainRequest(record, silent.Inputs()), 800);
    EXPECT_TRUE(quiet.bytes.empty());
    EXPECT_FALSE(quiet.closed);
}

// Stop wakes the idle workers and the one that holds a silent connection at
// once: the host is gone long before the silence (5000 ms here) would end.
TEST(PoshostServerStop, EndsAtOnceWhileAConnectionIsHeldSilent) {
    poshost::ServerTiming timing;
    timing.silenceMs = 5000;
    auto host = std::make_unique<test::InProcessHost>(poshost::KeyConfig{}, timing, 50000,
                                                      test::InProcessHost::Feed::On);
    ASSERT_TRUE(host->Listening()) << host->Error();
    CardCall silent;
    silent.ccno = "4938410000009019";
    poscomm::CCardTransaction record(silent.kind);
    const std::string wire = PlainRequest(record, silent.Inputs());
    const int port = std::stoi(host->Port());
    Received held;
    std::thread client([&] { held = Exchange(wire, 4000, port); });
    // The host has read the request and holds the connection.
    EXPECT_TRUE(host->HasRead(1));
    const auto start = Clock::now();
    host.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    client.join();
    EXPECT_TRUE(held.closed);
    EXPECT_TRUE(held.bytes.empty());
    EXPECT_LT(held.ms, 2000);
}

// Linux lists each thread of the process as a numbered entry in this directory. The comparison
// adds 1 for such an entry and 0 for "." and "..". If the directory cannot be opened, the count is
// 0.
int ThreadsOfThisProcess() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// The thread count once the threads that have been joined are gone from
// /proc: the kernel wakes a joiner before it takes the ended thread's entry
// away, so the count may stay one higher for a moment. A thread that is still
// held (20000 ms here) keeps it higher for the whole two seconds.
int ThreadsOnceSettled(int expected) {
    const auto until = Clock::now() + std::chrono::milliseconds(2000);
    int count = ThreadsOfThisProcess();
    while (count != expected && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadsOfThisProcess();
    }
    return count;
}

// A connection in a long pause (delay, split) or silence does not outlive
// the server: Stop ends the pause at once and every connection thread is
// joined before the server goes.
TEST(PoshostServerStop, JoinsEveryConnectionThreadWhateverItWaitsFor) {
    poshost::ServerTiming timing;
    timing.delayMs = 20000;
    timing.splitGapMs = 20000;
    timing.silenceMs = 20000;
    struct Case {
        const char* name;
        const char* card;
    };
    const Case cases[] = {{"delay", "4938410000009050"},
                          {"split", "4938410000009035"},
                          {"silence", "4938410000009019"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int threadsBefore = ThreadsOfThisProcess();
        auto host = std::make_unique<test::InProcessHost>(poshost::KeyConfig{}, timing, 50000,
                                                          test::InProcessHost::Feed::On);
        ASSERT_TRUE(host->Listening()) << host->Error();
        CardCall held;
        held.ccno = c.card;
        poscomm::CCardTransaction record(held.kind);
        const std::string wire = PlainRequest(record, held.Inputs());
        const int port = std::stoi(host->Port());
        std::thread client([&] { Exchange(wire, 3000, port); });
        EXPECT_TRUE(host->HasRead(1));  // and waits
        const auto start = Clock::now();
        host.reset();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        client.join();
        EXPECT_EQ(ThreadsOnceSettled(threadsBefore), threadsBefore);
    }
}

TEST_F(PoshostServer, KeepsPointBalances) {
    CardCall usage;
    usage.kind = poscomm::kKindPointTransaction;
    // PNTU spends points. This card has none, so the amount is more than its balance and the host
    // declines with 0051.
    usage.trancode = "PNTU";
    usage.ccno = "4938410000000026";  // no points
    ASSERT_FALSE(RunCard(usage, Mode::Plain).empty());
    EXPECT_STREQ(usage.approved, "0");
    EXPECT_STREQ(usage.code, "0051");
}

// Frames with the "SS" header go out and back enciphered with "1111".
std::string Deciphered(const char* data, int length);
std::string Deciphered(const std::string& frame) {
    return Deciphered(frame.data(), static_cast<int>(frame.size()));
}

std::string Deciphered(const char* data, int length) {
    unsigned char block[2048] = {};
    std::memcpy(block, data, static_cast<std::size_t>(length));
    EXPECT_FALSE(poscomm::EncryptMessage("1111", block, block).Failed());
    const auto received = Exchange(std::string(reinterpret_cast<char*>(block), 1056));
    if (received.bytes.size() != 1056) return std::string();
    std::memcpy(block, received.bytes.data(), 1056);
    EXPECT_FALSE(poscomm::DecryptMessage("1111", block, block).Failed());
    return std::string(reinterpret_cast<char*>(block), 1056);
}

TEST_F(PoshostServer, AnswersTheKoiInquiryInTheLibrarysLayout) {
    poscomm::CKOIInquiryRequest request("0123456789", "12345678", "0042", "4938410000003004");
    const std::string answer = Deciphered(test::RequestFrame(request));
    ASSERT_FALSE(answer.empty());
    const int length = std::stoi(answer.substr(3, 4));
    poscomm::CampaignRecordBuffers responseRecords;
    poscomm::CKOIInquiryResponse response(answer.data(), length, responseRecords.places);
    EXPECT_STREQ(response.ResponseCode, "00");
    EXPECT_STREQ(response.transSeqNo, "0042");
    EXPECT_STREQ(response.CampMessageCount, "3");
    // The national S went out in its seven-bit form and comes back as "S".
    EXPECT_EQ(std::string(responseRecords.record[0] + 1, 33), "SUBAT KAMPANYASI: 3 EXTRA INSTALM");
    EXPECT_EQ(responseRecords.record[3][0], '\0');

    // Nine campaigns in the table; eight fill the cipher frame.
    poscomm::CKOIInquiryRequest many("0123456789", "12345678", "0044", "4938410000003095");
    const std::string full = Deciphered(test::RequestFrame(many));
    ASSERT_FALSE(full.empty());
    poscomm::CampaignRecordBuffers eightRecords;
    poscomm::CKOIInquiryResponse eight(full.data(), std::stoi(full.substr(3, 4)),
                                       eightRecords.places);
    EXPECT_STREQ(eight.CampMessageCount, "8");
    EXPECT_EQ(eightRecords.record[7][0], 'H');
    EXPECT_EQ(eightRecords.record[8][0], '\0');

    poscomm::CKOIInquiryRequest none("0123456789", "12345678", "0043", "4938410000000026");
    const std::string refusal = Deciphered(test::RequestFrame(none));
    poscomm::CampaignRecordBuffers refusedRecords;
    poscomm::CKOIInquiryResponse refused(refusal.data(), std::stoi(refusal.substr(3, 4)),
                                         refusedRecords.places);
    EXPECT_STREQ(refused.ResponseCode, "88");
    EXPECT_STREQ(refused.ResponseText, "0088 NO CAMPAIGN FOR THIS CARD");
}

TEST_F(PoshostServer, ShapesTheInquiryAnswersOnRequest) {
    // Another sequence number in the echo.
    poscomm::CKOIInquiryRequest echo("0123456789", "12345678", "0042", "4938410000008003");
    const std::string wrong = Deciphered(test::RequestFrame(echo));
    poscomm::CampaignRecordBuffers otherRecords;
    poscomm::CKOIInquiryResponse other(wrong.data(), std::stoi(wrong.substr(3, 4)),
                                       otherRecords.places);
    EXPECT_STREQ(other.transSeqNo, "0043");

    // A bare text answer: STX, text, ETX, LRC, no length header.
    poscomm::CKOIInquiryRequest text("0123456789", "12345678", "0042", "4938410000008011");
    const std::string bare = Deciphered(test::RequestFrame(text));
    const std::string words = "0077 HOST IS CLOSED FOR THE DAY";
    EXPECT_EQ(bare.substr(0, words.size() + 2), "\x02" + words + "\x03");
    EXPECT_TRUE(poscomm::CheckLRCToEnd(bare.data() + 1, 1056));

    // A length header that is not four digits, in a frame whose LRC holds.
    poscomm::CKOIInquiryRequest length("0123456789", "12345678", "0042", "4938410000008029");
    const std::string framed = Deciphered(test::RequestFrame(length));
    EXPECT_EQ(framed.substr(1, 6), "SS00A1");
    EXPECT_TRUE(poscomm::CheckLRCToEnd(framed.data() + 1, 1056));
}

TEST_F(PoshostServer, EchoesAnotherReqnoOnRequest) {
    CardCall inquiry;
    inquiry.kind = poscomm::kKindPointTransaction;
    inquiry.trancode = "PNTI";
    inquiry.ccno = "4938410000008003";
    poscomm::CCardTransaction record(inquiry.kind);
    const auto in = inquiry.Inputs();
    const Received answer = Exchange(PlainRequest(record, in));
    ASSERT_EQ(answer.bytes.size(), 1056u);
    unsigned char block[2048] = {};
    std::memcpy(block, answer.bytes.data(), 1056);
    EXPECT_FALSE(poscomm::DecryptMessage("1111", block, block).Failed());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 9, 3), "043");
    char approved[2] = {}, code[5] = {}, text[101] = {}, key[19] = {}, p[10], ptl[13], tp[10],
         tptl[13];
    poscomm::CardTransactionOutputs out;
    out.ApprovedCode = approved;
    out.ResponseCode = code;
    out.ResponseText = text;
    out.Hostlogkey = key;
    out.Point = p;
    out.PointTL = ptl;
    out.TPPoint = tp;
    out.TPPointTL = tptl;
    EXPECT_EQ(record.ParseAnswer(block, 1056, in, out), 181);
}

TEST_F(PoshostServer, RunsAVftSaleAndItsReversal) {
    poscomm::CVFTSaleRequest sale("0123456789", "12345678", "0042", "54", "4938410000000018",
                                  "2912", "123", "", "6", "VF06", "120000", "TL",
                                  "ORDER00000000000000000V1", "", "", "");
    std::string answer = Deciphered(test::RequestFrame(sale));
    ASSERT_FALSE(answer.empty());
    poscomm::CVFTSaleResponse approved(answer.data(), std::stoi(answer.substr(3, 4)));
    ASSERT_TRUE(approved.IsApproved());
    const auto& f = approved.GetFields();
    EXPECT_STREQ(f.VFTAmount, "121800");  // 1200.00 plus 1.50 %
    EXPECT_STREQ(f.InstNumber, "6");
    EXPECT_STREQ(f.InstAmount, "20300");

    poscomm::CVFTSaleRequest reversal("0123456789", "12345678", "0043", "75", "", "", "", "", "",
                                      "", "", "", "", "", f.hostlogkey, f.authcode);
    answer = Deciphered(test::RequestFrame(reversal));
    poscomm::CVFTSaleResponse reversed(answer.data(), std::stoi(answer.substr(3, 4)));
    EXPECT_TRUE(reversed.IsApproved());
    answer = Deciphered(test::RequestFrame(reversal));
    poscomm::CVFTSaleResponse twice(answer.data(), std::stoi(answer.substr(3, 4)));
    EXPECT_FALSE(twice.IsApproved());
    EXPECT_STREQ(twice.GetFields().ResponseCode, "95");
}

TEST_F(PoshostServer, ServesManyClientsAtOnce) {
    constexpr int kClients = 256;
    std::atomic<int> approved{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // i is captured by value, because the loop goes on while the thread runs; approved is
        // shared and therefore atomic.
        clients.emplace_back([&approved, i] {
            CardCall sale;
            char reqno[8];
            // Three digits with leading zeros, the width that reqno has in the frame: client 7
            // sends 007.
            std::snprintf(reqno, sizeof reqno, "%03d", i % 1000);
            sale.reqno = reqno;
            if (!RunCard(sale, Mode::Plain).empty() && std::strcmp(sale.approved, "1") == 0)
                ++approved;
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(approved.load(), kClients);
}

// A connection that sends too little is closed once the read limit (2000 ms
// here) has passed, not before and not never.
TEST_F(PoshostServer, ClosesARequestThatIsNotInWithinTheReadLimit) {
    // 20 bytes are far short of the 1056 of a plain request. The client listens for 5000 ms,
    // longer than the read limit, so it is still there to see the host close.
    const Received partial = Exchange(std::string(20, 'x'), 5000);
    EXPECT_TRUE(partial.closed);
    EXPECT_TRUE(partial.bytes.empty());
    EXPECT_GE(partial.ms, 1800);
    EXPECT_LT(partial.ms, 4000);
}

// Connections that hold their thread (here: connected, sending nothing) are
// more than the threads kept waiting; a sale still gets its answer at once.
TEST_F(PoshostServer, AnswersWhileManyConnectionsHangOpen) {
    constexpr int kHeld = 150;
    std::vector<int> held;
    for (int i = 0; i < kHeld; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(gPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        held.push_back(s);
    }
    // Let the host take them all in before the sale arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The bound below is shorter than what remains of the 2000 ms read limit after the 200 ms
    // pause, so a sale that had to wait for a held connection to time out would come too late.
    const auto start = Clock::now();
    CardCall sale;
    EXPECT_FALSE(RunCard(sale, Mode::Plain).empty());
    EXPECT_STREQ(sale.approved, "1");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    for (int s : held) ::close(s);
}

}  // namespace
