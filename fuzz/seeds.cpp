// Writes the seed corpus of every fuzz target: valid frames laid out from the
// message layouts (card and point answers, host error answers, KOI and VFT
// answers, envelopes) and valid caller texts for every kind, each prefixed
// with the selector bytes that route it to its reader.
// Usage: fuzz_seeds OUTDIR   (writes OUTDIR/<target>/seed-N)

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "poscomm/card/card.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/inquiry/inquiry.h"
#include "poscomm/util/util.h"
#include "support/golden_frame.h"
#include "support/request_frame.h"
#include "tools/poshost/certify/basic_plan.h"

using namespace poscomm;

namespace {

std::string Blanks(size_t n) {
    return std::string(n, ' ');
}

using golden::Framed;
using golden::FramedWithLength;

// A card answer: text placed at offsets counted from STX.
class Answer {
  public:
    Answer(const char* leading, const char* echo, const char* code) {
        // With an 8-character leading text and a 3-character echo the three fields abut: offsets 1
        // to 8, 9 to 11 and 12 to 13. Further fields start at 14.
        At(1, leading).At(9, echo).At(12, code);
    }
    Answer& At(size_t offset, const std::string& text) {
        // STX has offset 0 and is not in body, so offset n is body index n - 1 and offset 0 must
        // not be passed. Growing fills the gap with spaces: after the constructor's 13 characters,
        // At(15, "A1B2C3") resizes to 20 and leaves offset 14 blank. The replacement has the
        // length of what it covers, so later fields never shift, and a second call on the same
        // offset overwrites the first.
        if (body.size() < offset - 1 + text.size()) body.resize(offset - 1 + text.size(), ' ');
        body.replace(offset - 1, text.size(), text);
        return *this;
    }
    std::string Frame() const { return Framed(body); }

  private:
    std::string body;
};

// A host error answer with entries 1 and 3: a four-character code and a
// 120-character text each.
std::string HostError(const std::string& code, const std::string& text) {
    return FramedWithLength(
        "TVXERR"
        "YNYNNNNN" +
        code + text + Blanks(120 - text.size()) + "0002" + "SECOND ENTRY" + Blanks(108));
}

std::string Texts(const std::vector<std::string>& texts) {
    std::string joined;
    // The separator is built as a one-character string because the literal "\0" would convert to
    // an empty one. It stands only between texts, so an empty text keeps its place: {"a", "", "b"}
    // becomes four bytes, a, NUL, NUL, b. The order of the texts is thus their only
    // identification.
    for (size_t i = 0; i < texts.size(); ++i) joined += (i ? std::string(1, '\0') : "") + texts[i];
    return joined;
}

class Corpus {
  public:
    // The parameter hides the member and has been moved from by now, hence this->root. mkdir makes
    // only the last path component, so the parent of OUTDIR must exist; a folder that is already
    // there is simply used.
    explicit Corpus(std::string root) : root(std::move(root)) { ::mkdir(this->root.c_str(), 0755); }
    void Add(const char* target, unsigned char selector, const std::string& payload) {
        const std::string folder = root + "/" + target;
        ::mkdir(folder.c_str(), 0755);
        // The number is taken before the file is opened, so a seed that cannot be written still
        // uses it up and the later names do not change.
        const std::string path = folder + "/seed-" + std::to_string(++count);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        std::fputc(selector, f);
        // Written by size and not as a C string, because payloads contain NULs as separators,
        // padding or enciphered bytes. No length is stored: the payload is whatever follows the
        // selector byte.
        std::fwrite(payload.data(), 1, payload.size(), f);
        std::fclose(f);
    }

  private:
    std::string root;
    int count = 0;
};

void CardAnswers(Corpus& c) {
    const std::string message = "  ILK   KAMPANYA" + Blanks(104);
    Answer approved("00000000", "042", "00");
    approved.At(15, "A1B2C3")
        .At(21, "123456789012345678")
        .At(39, "03")
        .At(41, "000000050000")
        .At(84, "00001000")
        .At(92, "000010")
        .At(102, "0150")
        .At(106, "0050")
        .At(110, "000000001234")
        .At(122, "00000200")
        .At(130, "000000000456")
        .At(142, "  ")
        .At(144, "YYNNY   ")
        .At(152, " EK  YANIT")
        .At(162, message)
        .At(282, message);
    Answer withMessage("00000000", "042", "01");
    withMessage.At(142, "  NNNNN   KAMPANYA 0042  MESAJI" + Blanks(19));
    Answer declined("ABCDEFGH", "123", "05");
    declined.At(14, " 0051 LIMIT YETERSIZ");
    Answer reversed("00000000", "042", "00");
    reversed.At(14, " IPTAL ONAYLANDI");
    Answer pointUsage("00000000", "042", "00");
    pointUsage.At(14, "000001500")
        .At(23, "000000001500")
        .At(35, "000000200")
        .At(44, "000000000200")
        .At(56, "123456789012345678");
    Answer pointDeclined("00000009", "042", "05");
    pointDeclined.At(16, "KART 0 4440 12");
    // selector: kind in bits 0-1, code in bits 2-4, echo from the answer in bit 7
    c.Add("card_answer_fuzzer", 0x00, approved.Frame());
    c.Add("card_answer_fuzzer", 0x80, withMessage.Frame());
    c.Add("card_answer_fuzzer", 0x14, declined.Frame());
    c.Add("card_answer_fuzzer", 0x01, reversed.Frame());
    c.Add("card_answer_fuzzer", 0x02, pointUsage.Frame());
    c.Add("card_answer_fuzzer", 0x06, pointDeclined.Frame());
    c.Add("card_answer_fuzzer", 0x03, pointUsage.Frame());
    c.Add("card_answer_fuzzer", 0x00, HostError("0051", "KART LIMITI YETERSIZ"));
    std::string padded = approved.Frame();
    padded.resize(kCipherFrameSize, '\0');
    c.Add("card_answer_fuzzer", 0x00, padded);
}

void Envelopes(Corpus& c) {
    const std::string answer = Answer("00000000", "042", "00").At(14, " ONAY").Frame();
    const char* keys[] = {"12,34,56,78,90,12,34,56", "1,2", ""};
    unsigned char selector = 0;
    for (const char* key : keys) {
        std::string block = answer;
        block.resize(kPacketCapacity, '\0');
        CSecureEnvelope envelope;
        envelope.SetMid("0123456789");
        envelope.SetVersionText(" 2.3.4");
        int length = static_cast<int>(answer.size());
        if (envelope.Build(key, &block[0], &length) != 0)
            c.Add("envelope_fuzzer", static_cast<unsigned char>(selector << 1),
                  block.substr(0, length));
        ++selector;
    }
    // The round trip takes the plain message (without STX, ETX, LRC).
    c.Add("envelope_fuzzer", 0x01, answer.substr(1, answer.size() - 3));
    c.Add("envelope_fuzzer", 0x15, HostError("0001", "HATA").substr(1));
}

void InquiryAnswers(Corpus& c) {
    std::string records;
    for (char code : {'A', 'B', 'C'}) records += std::string(1, code) + "KAMPANYA" + Blanks(111);
    const std::string koi = FramedWithLength(
        "ECHO1234"
        "0007"
        "00"
        "XX"
        "3" +
        records + "TRAILER12345");
    const std::string koiRefused = FramedWithLength(
        "ECHO1234"
        "0007"
        "05"
        "XX"
        "  05 KAMPANYA YOK - M@T$R}|" +
        Blanks(93));
    const std::string vft = FramedWithLength(
        "HOSTECHO0007"
        "00"
        "06"
        "000000025000"
        "000000150000"
        "000150"
        "0180");
    const std::string vftRefused = FramedWithLength(
        "HOSTECHO0007"
        "57"
        "  57 PLAN BULUNAMADI" +
        Blanks(100));
    const std::string sale = FramedWithLength(
        "VFTONL"
        "12345678"
        "0042"
        "00"
        "NNNNNNNN"
        "AB12CD"
        "000001P00000123456");
    const std::string error = HostError("0051", "KART LIMITI YETERSIZ");
    c.Add("inquiry_answer_fuzzer", 0, koi);
    c.Add("inquiry_answer_fuzzer", 0, koiRefused);
    c.Add("inquiry_answer_fuzzer", 1, vft);
    c.Add("inquiry_answer_fuzzer", 1, vftRefused);
    c.Add("inquiry_answer_fuzzer", 2, vft);
    c.Add("inquiry_answer_fuzzer", 3, sale);
    c.Add("inquiry_answer_fuzzer", 4, error);
}

// The flows' answers, plain; the selector asks for the echo and the LRC to
// be set right and picks the flow (0 KOI, 1 sale, 2 reversal, 3 "66",
// 4 inquiry).
void FlowAnswers(Corpus& c) {
    std::string records;
    for (char code : {'A', 'B', 'C'}) records += std::string(1, code) + "KAMPANYA" + Blanks(111);
    const unsigned char fix = 0x40 | 0x80;
    c.Add("inquiry_flow_fuzzer", fix | 0,
          FramedWithLength("ECHO1234"
                           "0000"
                           "00"
                           "XX"
                           "3" +
                           records + "TRAILER12345"));
    c.Add("inquiry_flow_fuzzer", fix | 0,
          FramedWithLength("ECHO1234"
                           "0000"
                           "05"
                           "XX"
                           "  05 KAMPANYA YOK - M@T$R}|" +
                           Blanks(93)));
    const std::string approved = FramedWithLength(
        "VFTONL"
        "12345678"
        "0000"
        "00"
        "YYYYNNNN"
        "AB12CD"
        "000001P00000123456"
        "000000150000"
        "000150"
        "0180"
        "03"
        "000000050000"
        "00001500"
        "000000001500"
        "00050000"
        "000000050000" +
        Blanks(120));
    c.Add("inquiry_flow_fuzzer", fix | 1, approved);
    c.Add("inquiry_flow_fuzzer", fix | 2,
          FramedWithLength("12345678"
                           "0000"
                           "00"
                           "NNNNNNNN"
                           "AB12CD"
                           "000001P00000123456"));
    c.Add("inquiry_flow_fuzzer", fix | 3, approved);
    c.Add("inquiry_flow_fuzzer", fix | 4,
          FramedWithLength("HOSTECHO0000"
                           "00"
                           "03"
                           "000000050000"
                           "000000150000"
                           "000150"
                           "0180"));
    c.Add("inquiry_flow_fuzzer", fix | 4,
          FramedWithLength("HOSTECHO0000"
                           "57"
                           "  57 PLAN BULUNAMADI" +
                           Blanks(100)));
    c.Add("inquiry_flow_fuzzer", fix | 1, HostError("0051", "KART LIMITI YETERSIZ"));
    c.Add("inquiry_flow_fuzzer", 0, Framed("0005 ISLEM YAPILAMADI"));  // no echo to copy
}

void CardInputs(Corpus& c) {
    // The driver's order: ownip, hostip, port, mid, tid, ccno, expdate,
    // extField, amount, authcode, trancode, cvc, instnumber, orderid,
    // hostlogkey, reqno, multpoint, extpoint, CurrencyCode, koicode, versionText.
    const std::string card = "4000123412341234";
    const std::string order = "ORDER-2026.12/22_0000001";
    const std::string logkey = "123456789012345678";
    auto inputs = [&](const char* ownip, const char* trancode, const std::string& ccno,
                      const char* amount, const std::string& reference) {
        return Texts({ownip,     "127.0.0.1", "5000",   "0123456789", "12345678", ccno, "2612",
                      "",        amount,      "A1B2C3", trancode,     "123",      "1",  order,
                      reference, "042",       "00",     "000000",     "TL",       "",   " 2.3.4"});
    };
    c.Add("card_inputs_fuzzer", 0, inputs("10.0.0.1", "0", card, "1500", logkey));
    c.Add("card_inputs_fuzzer", 0, inputs("11,22,33,44,55,66,77,88", "5", card, "1500", logkey));
    c.Add("card_inputs_fuzzer", 0, inputs("10.0.0.1", "1", card, "000000001500", logkey));
    c.Add("card_inputs_fuzzer", 1, inputs("10.0.0.1", "0", "", "", logkey));
    c.Add("card_inputs_fuzzer", 1, inputs("10.0.0.1", "5", "", "", order));
    c.Add("card_inputs_fuzzer", 2, inputs("10.0.0.1", "PNTU", card, "1500", logkey));
    c.Add("card_inputs_fuzzer", 2, inputs("1,2", "PNTI", card, "1500", logkey));
    c.Add("card_inputs_fuzzer", 3, inputs("10.0.0.1", "PNTV", "", "", logkey));
    c.Add("card_inputs_fuzzer", 4, inputs("1.2.3", "0", card, "1500", logkey));
}

void InquiryInputs(Corpus& c) {
    c.Add("inquiry_inputs_fuzzer", 0, Texts({"0123456789", "12345678", "7", "4543210000000011"}));
    c.Add("inquiry_inputs_fuzzer", 1,
          Texts({"0123456789", "12345678", "12", "4543210000000011", "03", "VF01", "1500"}));
    // mid, tid, transSeqNo, code, ccno, expdate, cvc, extField, instnumber,
    // vftcode, amount, CurrencyCode, orderid, koicode, hostlogkey, authcode
    c.Add("inquiry_inputs_fuzzer", 2,
          Texts({"0123456789", "12345678", "0042", "", "4543210000000011", "2612", "123", "", "03",
                 "VF01", "150000", "TL", "", "", "", ""}));
    // Selectors 2, 12 and 17 share the sixteen-text layout above; what differs is which optional
    // texts are filled in.
    c.Add("inquiry_inputs_fuzzer", 12,
          Texts({"0123456789", "12345678", "0042", "", "4543210000000011", "2612", "", "", "03",
                 "VF01", "150000", "TL", "ORDER-2026.12/22_0000001", "", "123456789012345678",
                 "AB12CD"}));
    c.Add("inquiry_inputs_fuzzer", 17,
          Texts({"0123456789", "12345678", "0042", "", "4543210000000011", "2612", "123",
                 "EXTRA REFERENCE", "03", "VF01", "150000", "TL", "", "3", "123456789012345678",
                 "AB12CD"}));
    // The flows: the export's parameters in order.
    c.Add("inquiry_inputs_fuzzer", 3,
          Texts({"127.0.0.1", "127.0.0.1", "5000", "0123456789", "12345678", "4543210000000011"}));
    // Only the sixth of the 18 texts changes, giving one seed for each kind.
    for (const char* kind : {"0", "1", "2", "3"}) {
        c.Add("inquiry_inputs_fuzzer", 4,
              Texts({"127.0.0.1", "127.0.0.1", "5000", "0123456789", "12345678", kind,
                     "4543210000000011", "2612", "123", "", "VF06", "150000", "TL", "03",
                     "ORDER-2026.12/22_0000001", "", "123456789012345678", "AB12CD"}));
    }
}

// Valid texts for every export, in its parameter order (outputs and the
// key text are the target's own; their places hold empty texts).
void ExportInputs(Corpus& c) {
    const std::string card = "4938410000000018", order = "ORDER-2026.12/22_0000001";
    const std::string key = "123456789012345678";
    auto add = [&c](unsigned char which, const std::vector<std::string>& texts) {
        c.Add("exports_fuzzer", which, Texts(texts));
    };
    const std::vector<std::string> cardTexts = {"",   "127.0.0.1", "5000", "0123456789", "12345678",
                                                card, "1230",      "1500", "TL",         "",
                                                "5",  "123",       "0",    order};
    std::vector<std::string> cc = cardTexts;
    for (const char* t : {"", "", "", "", "042", "00", "000000"}) cc.push_back(t);
    add(0, cc);
    std::vector<std::string> koi = cardTexts;
    for (const char* t : {"3", "", "", "", "", "042", "00", "000000"}) koi.push_back(t);
    add(1, koi);
    add(3, koi);
    add(2, {"", "127.0.0.1", "5000", "0123456789", "12345678", "5", card, "1230", "EXTRA", "123",
            "1500", "TL", "", "", "0", order, "00", "000000"});
    add(4, {"", "127.0.0.1", "5000", "0123456789", "12345678", "042", "A1B2C3", key, "1500"});
    add(5, {"", "127.0.0.1", "5000", "0123456789", "12345678", "042", key, "5"});
    add(6, {"", "127.0.0.1", "5000", "0123456789", "12345678", "042", order, "0"});
    add(7, {"", "127.0.0.1", "5000", "0123456789", "12345678", "PNTU", card, "1230", "100", "TL",
            order, "", "", "", "", "042"});
    add(8, {"", "127.0.0.1", "5000", "0123456789", "12345678", "042", key, "100", "TL"});
    add(9, {"", "127.0.0.1", "5000", "0123456789", "12345678", "PNTV", "042", "", "", "", "", key});
    add(10,
        {"", "127.0.0.1", "5000", "0123456789", "12345678", "PNTV", "042", "", "", "", "", key});
    add(11, {"anything"});
    for (const char* kind : {"0", "1", "2", "3"})
        add(12, {"127.0.0.1", "", "5000", "0123456789", "12345678", kind, card, "1230", "123", "",
                 "VF06", "150000", "TL", "03", order, "", key, "AB12CD"});
    add(13, {"127.0.0.1", "", "5000", "0123456789", "12345678", "0", card, "1230", "123", "",
             "VF06", "150000", "TL", "03", order, key, "AB12CD"});
    add(14, {"127.0.0.1", "", "5000", "0123456789", "12345678", card});
}

// Requests as poshost reads them. Card and point requests: what stands
// between STX and ETX (selector 0: the target frames them; 2: in the
// envelope; 4, 8, 12: with a sale, an authorisation or a point usage booked
// first). The "SS" requests whole, from the library's own messages (1).
void HostRequests(Corpus& c) {
    const std::string head =
        "0123456789"
        "12345678"
        "042";
    const std::string zeros16 = "0000000000000000";
    const std::string sale = head +
                             "W83MNNNNN"
                             "4938410000000018           "
                             "=1226" +
                             zeros16 +
                             "000000001500"
                             "123"
                             "00"
                             "      "
                             "00"
                             "000000" +
                             zeros16 +
                             "ORDER0000000000000000001"
                             "TL"
                             " 2.3.4";
    const std::string auth = head +
                             "W53MYNNNY"
                             "4938410000000018           "
                             "=1226" +
                             zeros16 +
                             "000000001500"
                             "123"
                             "12"
                             "      "
                             "00"
                             "000000" +
                             zeros16 +
                             "ORDER0000000000000000001"
                             "TL"
                             "12"
                             " 2.3.4";
    const std::string capture = head + "W73MNNNNN" + Blanks(27) + "=0000" + zeros16 +
                                "000000001500"
                                "000"
                                "00"
                                "A1B2C3"
                                "00"
                                "000000" +
                                zeros16 +
                                "261222101000000001"
                                "TL";
    const char* target = "host_request_fuzzer";
    c.Add(target, 0x00, sale);
    c.Add(target, 0x02, sale);
    c.Add(target, 0x00, auth);
    c.Add(target, 0x08, capture);
    c.Add(target, 0x04,
          head +
              "Y75O"
              "ORDER0000000000000000001");
    c.Add(target, 0x0C,
          head +
              "Y77M"
              "261222101000000003");
    c.Add(target, 0x00,
          "PNTI" + head +
              "4938410000000018"
              "1226"
              "000000000000" +
              std::string(24, '0') +
              "TL"
              " 2.3.4");
    c.Add(target, 0x00,
          "PNTU" + head +
              "4938410000000018"
              "1226"
              "000000000100" +
              "ORDER0000000000000000001"
              "TL"
              " 2.3.4");
    poscomm::CKOIInquiryRequest koi("0123456789", "12345678", "0042", "4938410000003004");
    c.Add(target, 0x01, ::test::RequestFrame(koi));
    poscomm::CVFTSaleRequest vft("0123456789", "12345678", "0042", "54", "4938410000000018", "1226",
                                 "123", "", "6", "VF06", "120000", "TL", "ORDER00000000000000000V1",
                                 "", "", "");
    c.Add(target, 0x01, ::test::RequestFrame(vft));
}

// Certification plans: a short one of every kind of key, and the start of
// the built-in plan (the fuzzer reads at most 2100 bytes).
void Plans(Corpus& c) {
    const char* target = "plan_reader_fuzzer";
    c.Add(target, 0x00,
          "plan: seed\n"
          "settings: {mid: \"1234567890\", answer_wait_ms: 1000}\n"
          "cases:\n"
          "  - id: lost\n"
          "    title: t\n"
          "    instruction: i\n"
          "    host: [{match: {message: sale}, fault: silence, times: 1}]\n"
          "    needs: envelope\n"
          "    steps:\n"
          "      - {do: auth, id: a, amount: 100, instalments: 3}\n"
          "      - do: capture\n"
          "        refer: a\n"
          "        amount: 50\n"
          "        expect: [{message: capture, within_ms: 10}, {message: reversal, "
          "reference: order-id, after: lost-answer}]\n"
          "        forbid: [retry-refused, {behaviour: reversal, within_ms: 5}]\n");
    c.Add(target, 0x00, std::string(poshost::BasicPlanText()).substr(0, 2000));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    poscomm_fuzz::UseTestKeys();
    Corpus corpus(argv[1]);
    CardAnswers(corpus);
    Envelopes(corpus);
    InquiryAnswers(corpus);
    FlowAnswers(corpus);
    ExportInputs(corpus);
    CardInputs(corpus);
    InquiryInputs(corpus);
    HostRequests(corpus);
    Plans(corpus);
    return 0;
}
