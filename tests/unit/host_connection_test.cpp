// The TCP client against a scripted host on 127.0.0.1.
#include "poscomm/net/host_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/golden_frame.h"
#include "support/stand_in_host.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

using namespace poscomm_test;
using poscomm::AnswerLength;
using poscomm::ExchangeTiming;
using poscomm::HostConnection;
using Clock = std::chrono::steady_clock;

// The gap between bytes (400 ms) is well below the total limit (1050 ms), so the elapsed time
// tells which of the two ended a wait. Fields not set here keep their defaults.
ExchangeTiming ShortWaits() {
    ExchangeTiming timing;
    timing.attemptPauseMs = 50;
    timing.answerLimitMs = 1050;
    timing.interByteMs = 400;
    return timing;
}

std::string Bytes(size_t count, char fill) {
    return std::string(count, fill);
}

// An answer framed with STX "SS" and its own length, the rest filler.
std::string LengthFramed(int length) {
    return "\x02SS" + golden::LengthField(static_cast<size_t>(length)) +
           std::string(static_cast<size_t>(length) - 7, 'E');
}

struct AnswerCase {
    const char* name;
    AnswerLength expected;
    std::vector<PeerStep> script;
    int result;  // what ReceiveAnswer returns
    int minMs;   // it must not come back sooner
    int maxMs;   // nor later
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceiveAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(ReceiveAnswerTest, ReadsTheWholeAnswerOrReportsWhatHappened) {
    const AnswerCase& c = GetParam();
    StandInHost peer(4, c.script);
    HostConnection connection;
    ASSERT_FALSE(connection.Connect("127.0.0.1", peer.Port(), AF_INET, SOCK_STREAM).Failed());
    ASSERT_EQ(connection.Send("REQ!", 4, 10), 4);

    std::vector<char> buffer(2048, 0);
    const auto start = Clock::now();
    const int got = connection.ReceiveAnswer(buffer.data(), 2048, c.expected, ShortWaits());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    connection.Close();

    EXPECT_EQ(got, c.result);
    EXPECT_GE(ms.count(), c.minMs);
    EXPECT_LE(ms.count(), c.maxMs);
    if (got >= 0 && got < 2048) {
        EXPECT_EQ(buffer[static_cast<size_t>(got)], 0) << "nothing beyond the answer is written";
    }
}

const int kQuick = 300;  // under the 400 ms gap and the 1050 ms limit

INSTANTIATE_TEST_SUITE_P(
    Answers, ReceiveAnswerTest,
    testing::Values(
        AnswerCase{"WholeFrameAtOnce",
                   AnswerLength::CipherFrame,
                   {SendBytes(Bytes(1056, 'A'))},
                   1056,
                   0,
                   kQuick},
        AnswerCase{"FrameInThreeSegments",
                   AnswerLength::CipherFrame,
                   {SendBytes(Bytes(300, 'A')), PauseMs(60), SendBytes(Bytes(300, 'B')),
                    PauseMs(60), SendBytes(Bytes(456, 'C'))},
                   1056,
                   100,
                   kQuick + 120},
        AnswerCase{"StopsAtTheFrameThoughMoreFollows",
                   AnswerLength::CipherFrame,
                   {SendBytes(Bytes(1500, 'A'))},
                   1056,
                   0,
                   kQuick},
        AnswerCase{"CloseBeforeAnyByte", AnswerLength::CipherFrame, {CloseNow()}, -1, 0, kQuick},
        AnswerCase{"SilenceUntilTheLimit", AnswerLength::CipherFrame, {}, 0, 1050, 1400},
        AnswerCase{"PartThenClose",
                   AnswerLength::CipherFrame,
                   {SendBytes(Bytes(500, 'A')), CloseNow()},
                   500,
                   0,
                   kQuick},
        AnswerCase{"PartThenStall",
                   AnswerLength::CipherFrame,
                   {SendBytes(Bytes(500, 'A'))},
                   500,
                   400,
                   750},
        AnswerCase{"TricklingAnswerEndsAtTheLimit",
                   AnswerLength::CipherFrame,
                   // bytes at 0, 300, 600 and 900 ms; the fifth would come after the limit
                   {SendBytes("A"), PauseMs(300), SendBytes("B"), PauseMs(300), SendBytes("C"),
                    PauseMs(300), SendBytes("D"), PauseMs(300), SendBytes("E"), PauseMs(300)},
                   4,
                   1050,
                   1190},
        AnswerCase{"HeaderSplitFromItsLength",
                   AnswerLength::LengthHeader,
                   {SendBytes(LengthFramed(147).substr(0, 5)), PauseMs(60),
                    SendBytes(LengthFramed(147).substr(5))},
                   147,
                   50,
                   kQuick + 60},
        AnswerCase{"EnvelopeEndsAtItsHeaderLength",
                   AnswerLength::LengthHeader,
                   {SendBytes(LengthFramed(1100))},
                   1100,
                   0,
                   kQuick},
        AnswerCase{"HeaderLengthBeyondTheBuffer",
                   AnswerLength::LengthHeader,
                   {SendBytes(LengthFramed(9000).substr(0, 2100))},
                   2048,
                   0,
                   kQuick},
        AnswerCase{"HeaderWithoutDigitsEndsTheAnswer",
                   AnswerLength::LengthHeader,
                   {SendBytes("\x02SSxxxx-rest")},
                   7,
                   0,
                   kQuick}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(HostConnection, ReceiveReadsOnceAndSendNeedsAConnection) {
    StandInHost peer(4, {SendBytes(Bytes(100, 'A')), PauseMs(50), SendBytes(Bytes(100, 'B'))});
    HostConnection connection;
    char buffer[2048] = {};
    EXPECT_EQ(connection.Send("REQ!", 4, 10), 0) << "not connected yet";
    ASSERT_FALSE(connection.Connect("127.0.0.1", peer.Port(), AF_INET, SOCK_STREAM).Failed());
    EXPECT_EQ(connection.Connect("127.0.0.1", peer.Port(), AF_INET, SOCK_STREAM).text,
              "already connected")
        << "a second connect fails";
    EXPECT_TRUE(connection.IsConnected()) << "and leaves the first connection alone";
    EXPECT_EQ(connection.Send(nullptr, 4, 10), 0);
    ASSERT_EQ(connection.Send("REQ!", 4, 10), 4);
    EXPECT_EQ(connection.Receive(buffer, 2048, 1000), 100);
    EXPECT_EQ(connection.Receive(buffer, 0, 1000), 0);
    EXPECT_EQ(connection.Receive(nullptr, 2048, 1000), 0);
    connection.Close();
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.Send("REQ!", 4, 10), 0);
}

#ifndef _WIN32
// A host that holds the connection in its queue and never reads: the buffers
// fill, and a send that cannot put all its bytes in gives up after its wait
// with what it could send, until one takes nothing. A short send comes before
// the buffers are full, too, when a loaded machine is slow to move the bytes
// across the loopback; it has waited all the same.
TEST(HostConnection, SendGivesUpWhenTheHostTakesNothingWithinTheWait) {
    StandInHost host(StandInHost::NeverAccepts::HoldingOne);
    HostConnection connection;
    ASSERT_FALSE(connection.Connect("127.0.0.1", host.Port(), AF_INET, SOCK_STREAM).Failed());
    const std::string chunk(4096, 'R');
    ASSERT_EQ(connection.Send(chunk.data(), 4096, 10), 4096) << "a fresh connection takes it all";
    int sent = 4096;
    for (int i = 0; i < 10000 && sent != 0; ++i) {
        const auto start = Clock::now();
        sent = connection.Send(chunk.data(), 4096, 10);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ASSERT_GE(sent, 0);
        if (sent < 4096) {
            EXPECT_GE(ms, 10) << "a send of " << sent << " bytes did not wait";
        }
    }
    EXPECT_EQ(sent, 0) << "the buffers never filled";
    connection.Close();
}
#endif

TEST(HostConnection, RefusedOrUnusablePortsDoNotConnect) {
    HostConnection connection;
    const struct {
        std::string port;
        const char* outcome;
        bool error;  // the socket layer gives its code
    } cases[] = {
        {RefusingPort(), "refused", true},
        {"0", "no such port", false},
        {"no-such-service", "no such port", false},
    };
    for (const auto& c : cases) {
        const char* port = c.port.c_str();
        const poscomm::Failure failure =
            connection.Connect("127.0.0.1", port, AF_INET, SOCK_STREAM, 1000);
        EXPECT_EQ(failure.code, QEL_RESULT_NO_CONNECTION) << port;
        EXPECT_EQ(failure.text, c.outcome) << port;
        EXPECT_EQ(connection.ConnectError() != 0, c.error) << port;
        EXPECT_FALSE(connection.IsConnected()) << c.port;
    }
}

// Whole milliseconds, rounded down, as a plain long that can be compared with the limits.
long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A host that drops the connection requests: each attempt ends at its own
// limit, and the three attempts with their pauses take no longer than that.
TEST(HostConnection, AConnectToASilentHostEndsAtItsLimit) {
    StandInHost host(StandInHost::NeverAccepts::Full);
    ASSERT_TRUE(host.Silent()) << "the accept queue did not fill";
    HostConnection connection;
    for (int limitMs : {150, 400}) {
        const auto start = Clock::now();
        const poscomm::Failure failure =
            connection.Connect("127.0.0.1", host.Port(), AF_INET, SOCK_STREAM, limitMs);
        const long ms = MsSince(start);
        EXPECT_EQ(failure.text, "timed out") << limitMs;
        EXPECT_EQ(connection.ConnectError(), 0) << "the attempt's own limit ran out";
        EXPECT_GE(ms, limitMs);
        EXPECT_LT(ms, limitMs + 300);
        EXPECT_FALSE(connection.IsConnected());
    }

    ExchangeTiming timing = ShortWaits();
    timing.connectLimitMs = 150;
    const auto start = Clock::now();
    EXPECT_EQ(poscomm::ConnectToHost(connection, "127.0.0.1", host.Port(), timing).text,
              "timed out");
    const long ms = MsSince(start);
    const long bound = timing.connectAttempts * (timing.connectLimitMs + timing.attemptPauseMs);
    EXPECT_GE(ms, bound);
    EXPECT_LT(ms, bound + 500);
}

TEST(HostConnection, ConnectToHostTriesThreeTimesWithAPauseAfterEach) {
    const ExchangeTiming timing = ShortWaits();
    HostConnection connection;
    const auto start = Clock::now();
    EXPECT_EQ(poscomm::ConnectToHost(connection, "127.0.0.1", RefusingPort().c_str(), timing).code,
              QEL_RESULT_NO_CONNECTION);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(ms.count(), 3 * timing.attemptPauseMs);
    EXPECT_LT(ms.count(), 3 * timing.attemptPauseMs + 1000);

    StandInHost peer(0, {CloseNow()});
    EXPECT_FALSE(poscomm::ConnectToHost(connection, "127.0.0.1", peer.Port(), timing).Failed());
}

// The work before the first send (the exchange enciphers its request there)
// runs once over all attempts, on the first connect that goes out, and before
// the bytes offered during the connect leave: the host reads what it made of
// them. Where it fails, nothing is sent.
TEST(HostConnection, TheWorkBeforeTheFirstSendRunsOnceBeforeTheBytesLeave) {
    struct Work {
        char* bytes;
        int runs;
        bool succeeds;
        static bool Run(void* context) {
            auto& work = *static_cast<Work*>(context);
            ++work.runs;
            std::memcpy(work.bytes, "DONE", 4);
            return work.succeeds;
        }
    };
    const ExchangeTiming timing = ShortWaits();
    for (const bool succeeds : {true, false}) {
        char request[] = "REQ!";
        Work work{request, 0, succeeds};
        StandInHost peer(succeeds ? 4 : 0, {CloseNow()});
        HostConnection connection;
        connection.SendOnConnect(request, 4);
        connection.WhileConnecting(Work::Run, &work);
        EXPECT_TRUE(poscomm::ConnectToHost(connection, "127.0.0.1", RefusingPort().c_str(), timing)
                        .Failed());
        ASSERT_FALSE(poscomm::ConnectToHost(connection, "127.0.0.1", peer.Port(), timing).Failed());
        EXPECT_EQ(connection.Send(request, 4, 10), succeeds ? 4 : -1) << succeeds;
        connection.Close();
        EXPECT_EQ(work.runs, 1) << succeeds;
        EXPECT_EQ(peer.Request(), succeeds ? "DONE" : "") << succeeds;
    }
}

// Serves addresses and ports alike; for a port, address holds the port number.
struct ResolveCase {
    const char* text;
    std::uint32_t address;
};

TEST(HostConnection, ResolvesAddressesAndPorts) {
    const ResolveCase addresses[] = {
        {nullptr, 0xFFFFFFFFu},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"127.0.0.1", 0x7F000001u},
        {"10.1.2.3", 0x0A010203u},
        {"localhost", 0x7F000001u},
        {"192.168.1.254", 0xC0A801FEu},
        {"0.0.0.0", 0x00000000u},
        {"256.1.1.1", 0xFFFFFFFFu},
        {"1.2.3.4.5", 0xFFFFFFFFu},
#ifndef _WIN32
        // Left to the C library's resolver, as the plain dotted form does not
        // cover them: a leading zero makes a part octal, three parts make the
        // last one 16 bits.
        {"010.0.0.1", 0x08000001u},
        {"1.2.3", 0x01020003u},
#endif
    };
    for (const ResolveCase& c : addresses)
        EXPECT_EQ(HostConnection::ResolveAddress(c.text), c.address) << (c.text ? c.text : "null");

    const ResolveCase ports[] = {
        {"5000", 5000}, {"80x", 80},  {"65535", 65535},       {"65536", 0},
        {"65537", 0},   {"70000", 0}, {"4294967297", 0},      {"0", 0},
        {"", 0},        {nullptr, 0}, {"no-such-service", 0},
    };
    for (const ResolveCase& c : ports)
        EXPECT_EQ(HostConnection::ResolvePort(c.text), c.address) << (c.text ? c.text : "null");
}

}  // namespace
