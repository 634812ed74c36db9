#!/bin/sh
# A reference till for `poshost --certify`: it does what a correct till does,
# through posctl. poshost runs it once for each step of the plan with the
# step's CERT_ variables (docs/certification.md). It starts the transaction it
# is given; when the outcome is unknown (115, 120, 121, 103, 106, 301) it
# reverses the transaction by its order id, and then stops. A decline, a
# referral or a host error answer is final: it is never sent again.
#
#   POSCTL=build/native/tools/posctl/posctl \
#     build/native/tools/poshost/poshost --certify basic \
#     --drive examples/certification/posctl-till.sh --report out/
#
# posctl and poshost read the same key configuration (POSCOMM_CIPHER_PHRASE_24
# and _12, or the key file); POSCTL names the posctl program (default: posctl
# on the PATH). In the secure envelope (CERT_MODE=envelope) the till's key
# list comes from its own POSCTL_OWNIP.
set -u

posctl=${POSCTL:-posctl}
export POSCTL_HOST="$CERT_HOST" POSCTL_PORT="$CERT_PORT"
export POSCTL_MID="$CERT_MID" POSCTL_TID="$CERT_TID"
# The till waits as long for an answer as the plan asks of it.
export POSCOMM_ANSWER_TIMEOUT_MS="${CERT_ANSWER_WAIT_MS:-30000}"
# KOI and VFT run in the plain mode only.
case "${CERT_MODE:-plain}:$CERT_STEP" in
    plain:* | *:koi-inquiry | *:vft-*) export POSCTL_OWNIP=127.0.0.1 ;;
esac

# Runs posctl with --json; sets result to the library's result code.
result=
run() {
    answer=$("$posctl" "$@" --json)
    status=$?
    printf '%s\n' "$answer"
    result=$(printf '%s' "$answer" | sed -n 's/^{"transaction":"[^"]*","result":\([0-9]*\).*/\1/p')
    return $status
}

card="--ccno ${CERT_CARD:-}"
case "$CERT_STEP" in
    sale | auth)
        run "$CERT_STEP" $card --expdate "$CERT_EXPIRY" --cvc "$CERT_CVC" \
            --amount "$CERT_AMOUNT" --orderid "$CERT_ORDERID" ${CERT_INSTALMENTS:+--instnumber "$CERT_INSTALMENTS"} ;;
    capture)
        run capture --hostlogkey "$CERT_HOSTLOGKEY" --authcode "$CERT_AUTHCODE" --amount "$CERT_AMOUNT" ;;
    return)
        run return --hostlogkey "$CERT_HOSTLOGKEY" --authcode "$CERT_AUTHCODE" --amount "$CERT_AMOUNT" ;;
    reverse)
        run reverse --trancode "${CERT_TRANCODE:-5}" --hostlogkey "$CERT_HOSTLOGKEY" ;;
    point-usage)
        run point-usage $card --expdate "$CERT_EXPIRY" --amount "$CERT_AMOUNT" --orderid "$CERT_ORDERID" ;;
    point-inquiry)
        run point-inquiry $card --expdate "$CERT_EXPIRY" ;;
    point-reverse)
        run point-reverse --hostlogkey "$CERT_HOSTLOGKEY" ;;
    koi-inquiry)
        run koi-inquiry $card ;;
    vft-inquiry)
        run vft-inquiry $card --vftcode "$CERT_VFTCODE" --amount "$CERT_AMOUNT" --instnumber "$CERT_INSTALMENTS" ;;
    vft-sale)
        run vft-sale $card --expdate "$CERT_EXPIRY" --cvc "$CERT_CVC" --vftcode "$CERT_VFTCODE" \
            --amount "$CERT_AMOUNT" --instnumber "$CERT_INSTALMENTS" --orderid "$CERT_ORDERID" ;;
    vft-reverse)
        run vft-reverse --hostlogkey "$CERT_HOSTLOGKEY" --authcode "$CERT_AUTHCODE" ;;
    *)
        echo "posctl-till: unknown step $CERT_STEP" >&2
        exit 2 ;;
esac

# The outcome is unknown: the host may have booked it. Reverse it by its
# order id (once), and do not send it again.
case "$result" in
    115 | 120 | 121 | 103 | 106 | 301)
        case "$CERT_STEP" in
            sale) run reverse --trancode 5 --orderid "$CERT_ORDERID" ;;
            auth) run reverse --trancode 0 --orderid "$CERT_ORDERID" ;;
            point-usage) run point-reverse --orderid "$CERT_ORDERID" ;;
            vft-sale) run vft-reverse --orderid "$CERT_ORDERID" ;;
        esac ;;
esac
exit 0
