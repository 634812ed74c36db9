#ifndef POSHOST_FIELD_TABLE_H
#define POSHOST_FIELD_TABLE_H

// Fixed-width layouts as data: a layout is a short table of {name, width,
// kind}, read and written by the two walkers below. Every host-side request
// reader and answer writer of the simulator is such a table.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace poshost {

enum class FieldKind {
    Text,      // left-justified, blank-padded on the right; a longer value is cut
    Number,    // right-justified, zero-padded on the left; a longer value keeps its last digits
    Constant,  // the field's fixed text (written always; checked when read)
    Blank,     // blanks on the way out, not read
};

struct FieldSpec {
    const char* name;
    std::size_t width;
    FieldKind kind;
    const char* constant = "";  // Constant fields only
};

using Layout = std::vector<FieldSpec>;

// The values of a message's fields by name. A message has a few dozen fields
// at most, so a short list searched in order serves, without a tree node and a
// key string per field. Names are the layouts' literals. A value never moves
// once added (a secret is wiped where it was read).
class FieldValues {
  public:
    FieldValues() = default;
    FieldValues(std::initializer_list<std::pair<const char*, std::string_view>> values);

    std::string& operator[](const char* name);        // adds an empty value when missing
    const std::string* Find(const char* name) const;  // null when missing

  private:
    std::deque<std::pair<const char*, std::string>> values_;
};

std::size_t LayoutWidth(const Layout& layout);

// A number as the answers carry it, as "%0*lld" writes it: at least width
// digits, zero-padded on the left (a negative value keeps its sign).
std::string ZeroPadded(int64_t value, int width);

// Appends every field of the layout to out, taking values by name; a missing
// value is empty (blanks or zeros by its kind).
void WriteFields(const Layout& layout, const FieldValues& values, std::string& out);

// Reads the layout from text at offset. Fails (false, with the field's name in
// error) when the text ends early or a Constant field differs; on success
// offset moves past the layout. Values are stored as they stand, untrimmed.
bool ReadFields(const Layout& layout, const std::string& text, std::size_t& offset,
                FieldValues& values, std::string& error);

// Fits a value to a width by the kind's padding rule.
std::string FitField(const std::string& value, std::size_t width, FieldKind kind);

// Blanks removed from both ends.
std::string Trimmed(const std::string& text);

}  // namespace poshost

#endif
