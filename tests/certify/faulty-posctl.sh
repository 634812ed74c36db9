#!/bin/sh
# posctl with one fault of a till, for the certification tests: the reference
# till (examples/certification/posctl-till.sh) run over it becomes a faulty
# till. TILL_FAULT picks the fault; REAL_POSCTL is the real program.
#   no-reversal      never reverses by order id (after an unknown outcome)
#   resend           sends a sale again with the same order id when its outcome is unknown
#   retry-decline    sends a declined or refused request again
#   mmyy             sends the expiry as MMYY
#   reuse-order-ids  sends every transaction under one order id
#   short-wait       waits a quarter of the answer wait the plan asks for
command=$1
shift

unknown() {
    case "$1" in 115 | 120 | 121 | 103 | 106 | 301) return 0 ;; esac
    return 1
}
result_of() {
    printf '%s' "$1" | sed -n 's/^{"transaction":"[^"]*","result":\([0-9]*\).*/\1/p'
}

case "$TILL_FAULT" in
    short-wait)
        export POSCOMM_ANSWER_TIMEOUT_MS=$((CERT_ANSWER_WAIT_MS / 4)) ;;
    no-reversal)
        case "$command:$*" in
            *reverse:*--orderid*) exit 0 ;;
        esac ;;
    mmyy)
        swapped=
        for argument in "$@"; do
            if [ "${previous:-}" = --expdate ]; then
                argument=$(printf '%s' "$argument" | sed 's/^\(..\)\(..\)$/\2\1/')
            fi
            swapped="$swapped '$argument'"
            previous=$argument
        done
        eval "set -- $swapped" ;;
    reuse-order-ids)
        swapped=
        for argument in "$@"; do
            case "${previous:-}:$command" in
                --orderid:*reverse) ;;
                --orderid:*) argument=REUSEDORDERID00000000001 ;;
            esac
            swapped="$swapped '$argument'"
            previous=$argument
        done
        eval "set -- $swapped" ;;
esac

answer=$("$REAL_POSCTL" "$command" "$@")
status=$?
case "$TILL_FAULT:$command" in
    resend:sale)
        if unknown "$(result_of "$answer")"; then
            answer=$("$REAL_POSCTL" "$command" "$@")
            status=$?
        fi ;;
    retry-decline:*)
        if [ $status -eq 1 ]; then
            answer=$("$REAL_POSCTL" "$command" "$@")
            status=$?
        fi ;;
esac
printf '%s\n' "$answer"
exit $status
