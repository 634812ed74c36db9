#include "tools/poshost/messages/field_table.h"

#include <cstdio>
#include <cstring>

#include "tools/poshost/messages/field_trace.h"

namespace poshost {
namespace {

// A value fitted to a width by the kind's padding rule, appended to out.
void AppendFitted(std::string_view value, std::size_t width, FieldKind kind, std::string& out) {
    switch (kind) {
        case FieldKind::Number:
            if (value.size() >= width) {
                out.append(value.substr(value.size() - width));
            } else {
                out.append(width - value.size(), '0');
                out.append(value);
            }
            return;
        case FieldKind::Text:
        case FieldKind::Constant:
            if (value.size() >= width) {
                out.append(value.substr(0, width));
            } else {
                out.append(value);
                out.append(width - value.size(), ' ');
            }
            return;
        case FieldKind::Blank:
            break;
    }
    out.append(width, ' ');
}

// Names are mostly the very same literal; the first letter settles most others.
bool SameName(const char* a, const char* b) {
    return a == b || (a[0] == b[0] && std::strcmp(a, b) == 0);
}

}  // namespace

FieldValues::FieldValues(std::initializer_list<std::pair<const char*, std::string_view>> values) {
    for (const auto& [name, value] : values) values_.emplace_back(name, std::string(value));
}

std::string& FieldValues::operator[](const char* name) {
    for (auto& entry : values_)
        if (SameName(entry.first, name)) return entry.second;
    return values_.emplace_back(name, std::string()).second;
}

const std::string* FieldValues::Find(const char* name) const {
    for (const auto& entry : values_)
        if (SameName(entry.first, name)) return &entry.second;
    return nullptr;
}

std::size_t LayoutWidth(const Layout& layout) {
    std::size_t width = 0;
    for (const FieldSpec& field : layout) width += field.width;
    return width;
}

std::string FitField(const std::string& value, std::size_t width, FieldKind kind) {
    std::string out;
    AppendFitted(value, width, kind, out);
    return out;
}

void WriteFields(const Layout& layout, const FieldValues& values, std::string& out) {
    FieldTrace* const trace = FieldTrace::Active();
    for (const FieldSpec& field : layout) {
        const std::size_t at = out.size();
        if (field.kind == FieldKind::Constant) {
            AppendFitted(field.constant, field.width, FieldKind::Constant, out);
        } else {
            const std::string* value = values.Find(field.name);
            AppendFitted(value ? std::string_view(*value) : std::string_view(), field.width,
                         field.kind, out);
        }
        if (trace && field.kind != FieldKind::Blank)
            trace->Written(field.name, at, std::string_view(out).substr(at));
    }
}

bool ReadFields(const Layout& layout, const std::string& text, std::size_t& offset,
                FieldValues& values, std::string& error) {
    FieldTrace* const trace = FieldTrace::Active();
    std::size_t position = offset;
    for (const FieldSpec& field : layout) {
        if (position + field.width > text.size()) {
            error = std::string("message ends inside ") + field.name;
            return false;
        }
        const std::string_view value(text.data() + position, field.width);
        if (field.kind == FieldKind::Constant && value != field.constant) {
            error = std::string("unexpected ") + field.name;
            return false;
        }
        if (field.kind != FieldKind::Blank) {
            values[field.name].assign(value);
            if (trace) trace->Read(field.name, position, value);
        }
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

// A dozen of these go into each answer, so the common case (not negative)
// skips the formatter.
std::string ZeroPadded(int64_t value, int width) {
    if (value < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
        return text;
    }
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::string text(width > count ? static_cast<std::size_t>(width - count) : 0, '0');
    while (count > 0) text += digits[--count];
    return text;
}

}  // namespace poshost
