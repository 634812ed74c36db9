/*
 * Copies one call's settings and inputs into writable, zero-filled buffers and overwrites texts
 * and buffers before they are released. CallBuffers takes its own copies, so the caller may wipe
 * the source texts as soon as it is built.
 */
#include "tools/posctl/call_buffers.h"

#include <string.h>

#include <algorithm>

namespace posctl {

// The overwrite has to precede clear(), after which size() is zero and nothing would be covered.
void WipeText(std::string& text) {
    if (!text.empty()) explicit_bzero(&text[0], text.size());
    text.clear();
}

// The + 1 keeps a zero byte behind the longest text: 300 characters get 301 bytes, while 5
// characters get the 256 of kRoom.
TextBuffer::TextBuffer(const std::string& initial, size_t minimum)
    : bytes_(std::max({minimum, kRoom, initial.size() + 1}), '\0') {
    std::copy(initial.begin(), initial.end(), bytes_.begin());
}

TextBuffer::~TextBuffer() {
    explicit_bzero(bytes_.data(), bytes_.size());
}

std::string TextBuffer::Text() const {
    return std::string(bytes_.data());
}

// A text added to the struct must join this list too, or it is released without being overwritten.
TransactionInput::~TransactionInput() {
    for (std::string* text :
         {&ccno, &expdate, &cvc, &amount, &currency, &authcode, &hostlogkey, &orderid, &reqno,
          &instnumber, &multpoint, &extpoint, &koicode, &extfield, &vftcode, &trancode})
        WipeText(*text);
}

ConnectionSettings::~ConnectionSettings() {
    for (std::string* text : {&host, &port, &mid, &tid, &ownip}) WipeText(*text);
}

// A message buffer is written only when its first byte is not zero, so the
// buffers ask for the messages by starting with a blank.
CallBuffers::CallBuffers(const ConnectionSettings& settings, const TransactionInput& input)
    : ownip(settings.ownip),
      hostip(settings.host),
      port(settings.port),
      mid(settings.mid),
      tid(settings.tid),
      ccno(input.ccno),
      expdate(input.expdate),
      cvc(input.cvc),
      amount(input.amount),
      CurrencyCode(input.currency),
      trancode(input.trancode),
      orderid(input.orderid),
      reqno(input.reqno),
      multpoint(input.multpoint),
      extpoint(input.extpoint),
      koicode(input.koicode),
      extField(input.extfield),
      vftcode(input.vftcode),
      authcode(input.authcode),
      hostlogkey(input.hostlogkey),
      instnumber(input.instnumber),
      ResponseText(std::string(), kTextRoom),
      message{TextBuffer(" "), TextBuffer(" "), TextBuffer(" "), TextBuffer(" ")} {}

}  // namespace posctl
