#include "poscomm/card/card_transaction.h"

#include "poscomm/util/util.h"

namespace poscomm {

CCardTransaction::CCardTransaction(int kind) : kind(kind) {}

CCardTransaction::~CCardTransaction() {
    SecureWipe(reference, sizeof reference);
}

}  // namespace poscomm
