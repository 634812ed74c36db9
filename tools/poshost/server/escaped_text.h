#ifndef POSHOST_ESCAPED_TEXT_H
#define POSHOST_ESCAPED_TEXT_H

// Request values as the host logs and stores them: bytes that a terminal sent
// may be anything (line breaks, control bytes, bytes that are not UTF-8), so
// they are written in a form that is plain printable ASCII and cannot fail
// in a log line, a JSON text or an SQL text.

#include <string>

namespace poshost {

// Printable ASCII stays as it is, a backslash becomes "\\", every other byte
// "\xHH" (two capital hexadecimal digits).
std::string EscapedText(const std::string& bytes);

// A log line kept to one line: control bytes (a line break too) become
// "\xHH"; everything else stays, so texts of the host's own in UTF-8 read
// as they were written.
std::string OneLine(const std::string& line);

}  // namespace poshost

#endif
