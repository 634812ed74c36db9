/*
 * Turns named values into fixed-width records and back, driven by a Layout that gives each field's
 * order, width and kind. WriteFields pads or cuts through FitField, while ReadFields slices the
 * text by the same widths and leaves any padding on the values.
 */
#include "tools/poshost/field_table.h"

namespace poshost {

std::size_t LayoutWidth(const Layout& layout) {
    std::size_t width = 0;
    for (const FieldSpec& field : layout) width += field.width;
    return width;
}

// The result is exactly width characters. Numbers keep their last digits and text its first: in
// width 3, number "1234" becomes "234" and "7" becomes "007".
std::string FitField(const std::string& value, std::size_t width, FieldKind kind) {
    switch (kind) {
    case FieldKind::Number:
        if (value.size() >= width) return value.substr(value.size() - width);
        return std::string(width - value.size(), '0') + value;
    case FieldKind::Text:
        if (value.size() >= width) return value.substr(0, width);
        return value + std::string(width - value.size(), ' ');
    case FieldKind::Constant:
        return FitField(value, width, FieldKind::Text);
    case FieldKind::Blank:
        break;
    }
    return std::string(width, ' ');
}

void WriteFields(const Layout& layout, const FieldValues& values, std::string& out) {
    for (const FieldSpec& field : layout) {
        if (field.kind == FieldKind::Constant) {
            out += FitField(field.constant, field.width, FieldKind::Constant);
            continue;
        }
        // A name missing from values is no error: a Number goes out as zeros, a Text as spaces.
        auto found = values.find(field.name);
        const std::string value = found == values.end() ? std::string() : found->second;
        out += FitField(value, field.width, field.kind);
    }
}

// offset moves past the record only on success; after a failure values may still hold the fields
// read before it.
bool ReadFields(const Layout& layout, const std::string& text, std::size_t& offset,
                FieldValues& values, std::string& error) {
    std::size_t position = offset;
    for (const FieldSpec& field : layout) {
        if (position + field.width > text.size()) {
            error = std::string("message ends inside ") + field.name;
            return false;
        }
        std::string value = text.substr(position, field.width);
        if (field.kind == FieldKind::Constant && value != field.constant) {
            error = std::string("unexpected ") + field.name;
            return false;
        }
        // Blank fields are skipped unchecked, whatever they hold.
        if (field.kind != FieldKind::Blank) values[field.name] = value;
        position += field.width;
    }
    offset = position;
    return true;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace poshost
