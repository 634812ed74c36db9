#ifndef POSHOST_FIELD_TRACE_H
#define POSHOST_FIELD_TRACE_H

// A record of the fields that the layout walkers read from a request and
// wrote into its answer, for the console's detail view. A trace is made on a
// connection's own thread and is active while it lives; without one the
// walkers record nothing. Values are made safe as they are recorded: a card
// number is kept masked, the expiry date and the CVV2 never at all.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace poshost {

struct TracedField {
    const char* name = "";   // a layout's literal: lives as long as the program
    std::size_t offset = 0;  // in the text it was read from or written to
    std::size_t width = 0;
    std::string value;  // masked, or "(not shown)"
};

class FieldTrace {
  public:
    FieldTrace();   // becomes the thread's active trace
    ~FieldTrace();  // gives the thread back the one before it
    FieldTrace(const FieldTrace&) = delete;
    FieldTrace& operator=(const FieldTrace&) = delete;

    // The thread's active trace; null when none is.
    static FieldTrace* Active();

    void Read(const char* name, std::size_t offset, std::string_view value);
    void Written(const char* name, std::size_t offset, std::string_view value);

    const std::vector<TracedField>& Request() const { return request_; }
    const std::vector<TracedField>& Answer() const { return answer_; }
    // The fields, moved out of the trace.
    std::vector<TracedField> TakeRequest() { return std::move(request_); }
    std::vector<TracedField> TakeAnswer() { return std::move(answer_); }
    // The value of the first field of that name, empty when none.
    std::string RequestValue(const char* name) const;
    std::string AnswerValue(const char* name) const;
    // What can be said of the expiry date without keeping it: empty when
    // none was read, "month" for a YYMM month, else why it is not one.
    const std::string& ExpiryCheck() const { return expiryCheck_; }

  private:
    std::vector<TracedField> request_, answer_;
    std::string expiryCheck_;
    FieldTrace* previous_;
};

// Records a field read (or written) outside the layout tables, when a trace
// is active.
void TraceRead(const char* name, std::size_t offset, std::string_view value);
void TraceWritten(const char* name, std::size_t offset, std::string_view value);

// What the trace keeps of a value: the card number masked, the expiry date
// and the CVV2 replaced, control bytes as \xNN.
std::string SafeFieldValue(const char* name, std::string_view value);

// "month" when an expiry date is four digits YYMM with a month 01 to 12,
// else the reason in words (never the digits).
std::string ExpiryCheckOf(std::string_view expiry);

}  // namespace poshost

#endif
