/*
 * Converts between BSTRs and single-byte text in the system code page, each time with one call
 * that measures the result and a second that fills it.
 */
#include "posauto/com/ansi_text.h"

#include <vector>

namespace poscomm {

std::string ToAnsi(BSTR text) {
    // The length comes from the BSTR itself, so embedded NULs are kept. Empty text returns early
    // because the conversion call fails on length 0.
    const int length = text ? static_cast<int>(SysStringLen(text)) : 0;
    if (length == 0) return std::string();
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
    return out;
}

BSTR ToBstr(const std::string& text) {
    if (text.empty()) return SysAllocStringLen(nullptr, 0);
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (out) MultiByteToWideChar(CP_ACP, 0, text.data(), length, out, size);
    return out;
}

}  // namespace poscomm
