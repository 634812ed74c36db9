// One 1056-byte frame enciphered and deciphered: Triple DES over 132 blocks,
// then 3-Way over 88 blocks, key schedules built for every frame as the
// library does per call. Ours next to OpenSSL's Triple DES ECB plus Crypto++'s
// 3-Way doing the same work; all three are checked to give the same bytes.
#include <benchmark/benchmark.h>
#include <cryptopp/3way.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "poscomm/cipher/cipher.h"

namespace {

// Throw-away phrases for the run; the key text "1111" keys the frame with the
// base phrases as they are.
constexpr char kPhrase24[] = "BENCH-PHRASE-24-CHARS-OK";
constexpr char kPhrase12[] = "BENCH-PHR-12";
constexpr char kKeyText[] = "1111";
constexpr int kFrame = poscomm::kCipherFrameSize;

struct Frame {
    unsigned char bytes[kFrame];
};

Frame RandomFrame() {
    Frame f;
    std::mt19937 gen(1056);
    for (auto& b : f.bytes) b = static_cast<unsigned char>(gen());
    return f;
}

void PeerEncrypt(const unsigned char* in, unsigned char* out) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(kPhrase24), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &n, in, kFrame);
    EVP_CIPHER_CTX_free(ctx);
    CryptoPP::ThreeWayEncryption threeWay(reinterpret_cast<const CryptoPP::byte*>(kPhrase12), 12);
    threeWay.AdvancedProcessBlocks(out, nullptr, out, kFrame, 0);
}

void PeerDecrypt(const unsigned char* in, unsigned char* out) {
    unsigned char tmp[kFrame];
    CryptoPP::ThreeWayDecryption threeWay(reinterpret_cast<const CryptoPP::byte*>(kPhrase12), 12);
    threeWay.AdvancedProcessBlocks(in, nullptr, tmp, kFrame, 0);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_DecryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(kPhrase24), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, out, &n, tmp, kFrame);
    EVP_CIPHER_CTX_free(ctx);
}

// The library's transform both ways, in place; false when it refuses the key.
bool EncryptDecrypt(Frame& f) {
    return !poscomm::EncryptMessage(kKeyText, f.bytes, f.bytes).Failed() &&
           !poscomm::DecryptMessage(kKeyText, f.bytes, f.bytes).Failed();
}

bool SameBytes() {
    Frame plain = RandomFrame(), ours = plain, peer{}, back = plain;
    if (poscomm::EncryptMessage(kKeyText, ours.bytes, ours.bytes).Failed()) return false;
    PeerEncrypt(plain.bytes, peer.bytes);
    if (std::memcmp(ours.bytes, peer.bytes, kFrame) != 0) return false;
    PeerDecrypt(peer.bytes, back.bytes);
    if (std::memcmp(back.bytes, plain.bytes, kFrame) != 0) return false;
    if (poscomm::DecryptMessage(kKeyText, ours.bytes, ours.bytes).Failed()) return false;
    return std::memcmp(ours.bytes, plain.bytes, kFrame) == 0;
}

void BM_Ours_EncryptDecrypt(benchmark::State& state) {
    Frame f = RandomFrame();
    for (auto _ : state) {
        if (!EncryptDecrypt(f)) {
            state.SkipWithError("the library refuses the key");
            break;
        }
        benchmark::DoNotOptimize(f.bytes);
    }
    state.SetBytesProcessed(state.iterations() * kFrame * 2);
}
BENCHMARK(BM_Ours_EncryptDecrypt);

// The other work of a transaction between two cipher calls (the till's
// program, the system's network path), which takes the caches: a pass that
// writes every cache line of 256 KiB.
void OtherWork() {
    static std::vector<unsigned char> memory(256 * 1024);
    for (size_t i = 0; i < memory.size(); i += 64) memory[i] = static_cast<unsigned char>(i);
    benchmark::ClobberMemory();
}

// The same transform after a pause of 200 µs and other work, as it runs in a
// transaction: after the wait for a connection or an answer. Only the
// transform is timed.
void BM_Ours_EncryptDecrypt_AfterAPause(benchmark::State& state) {
    Frame f = RandomFrame();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        OtherWork();
        const auto start = std::chrono::steady_clock::now();
        const bool transformed = EncryptDecrypt(f);
        benchmark::DoNotOptimize(f.bytes);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!transformed) {
            state.SkipWithError("the library refuses the key");
            break;
        }
    }
}
BENCHMARK(BM_Ours_EncryptDecrypt_AfterAPause)->UseManualTime();

void BM_Peers_EncryptDecrypt(benchmark::State& state) {
    Frame f = RandomFrame(), g{};
    for (auto _ : state) {
        PeerEncrypt(f.bytes, g.bytes);
        PeerDecrypt(g.bytes, f.bytes);
        benchmark::DoNotOptimize(f.bytes);
    }
    state.SetBytesProcessed(state.iterations() * kFrame * 2);
}
BENCHMARK(BM_Peers_EncryptDecrypt);

void BM_Peers_EncryptDecrypt_AfterAPause(benchmark::State& state) {
    Frame f = RandomFrame(), g{};
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        OtherWork();
        const auto start = std::chrono::steady_clock::now();
        PeerEncrypt(f.bytes, g.bytes);
        PeerDecrypt(g.bytes, f.bytes);
        benchmark::DoNotOptimize(f.bytes);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_Peers_EncryptDecrypt_AfterAPause)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("POSCOMM_CIPHER_PHRASE_24", kPhrase24, 1);
    setenv("POSCOMM_CIPHER_PHRASE_12", kPhrase12, 1);
    if (!SameBytes()) {
        std::fprintf(stderr, "frame transform: ours and the peers differ\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
