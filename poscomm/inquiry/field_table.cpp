// The shared pieces of the KOI and VFT message tables.
#include "poscomm/inquiry/field_table.h"

#include <cstdio>
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

std::string FailureText(const char* format, const char* value) {
    const std::string shown = value == nullptr ? std::string() : std::string(value);
    std::string text(std::strlen(format) + shown.size() + 1, '\0');
    const int written = std::snprintf(&text[0], text.size(), format, shown.c_str());
    text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
    return text;
}

std::string MaskedCardNumber(const char* text) {
    std::string masked = text == nullptr ? std::string() : std::string(text);
    const std::size_t shown = masked.size() >= 12 ? 4 : 0;
    for (std::size_t i = shown; i + shown < masked.size(); ++i) masked[i] = '*';
    return masked;
}

std::string MaskedSecret(const char* text) {
    return std::string(text == nullptr ? 0 : std::strlen(text), '*');
}

void FieldReader::Read(char* out, int width) {
    int count = 0;
    if (cursor < end) count = end - cursor < width ? end - cursor : width;
    if (count > 0) std::memcpy(out, frame + cursor, static_cast<std::size_t>(count));
    out[count] = '\0';
    EndAtFrameEnd(out);
    cursor += width;
}

void FieldReader::Read(char* out, const FieldLayout& field) {
    Read(out, field.width);
    if (field.kind == FieldKind::Text) TrimBlanks(out);
}

bool FieldReader::At(const char* text, int width) const {
    return cursor + width <= end &&
           std::memcmp(frame + cursor, text, static_cast<std::size_t>(width)) == 0;
}

int PayloadEnd(int frameLength, int receivedCount) {
    const int payloadEnd = frameLength - 2;  // ETX and LRC close the frame
    const int end = payloadEnd < receivedCount ? payloadEnd : receivedCount;
    return end < 0 ? 0 : end;
}

}  // namespace poscomm
