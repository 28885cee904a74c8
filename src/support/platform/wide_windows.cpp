#include <windows.h>

#include <support/platform/wide_windows.hpp>
#include <support/unicode.hpp>

namespace support::platform {

namespace {

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether `text` starts with the three-byte form of a surrogate (ED A0..BF 80..BF).
// Valid UTF-8 never holds one, and 0xED is never a continuation byte, so the
// form cannot be part of a longer sequence.
bool starts_with_surrogate(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    return text.size() >= 3 && byte(0) == 0xED && byte(1) >= 0xA0 && byte(1) <= 0xBF && byte(2) >= 0x80 &&
           byte(2) <= 0xBF;
}

void append_wide(std::wstring& out, std::string_view utf8) {
    if (utf8.empty()) {
        return;
    }
    const int size = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(needed));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data() + at, needed);
}

}  // namespace

std::wstring widen(std::string_view text) {
    std::wstring wide;
    std::size_t run = 0;
    for (std::size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1)) {
        if (!starts_with_surrogate(text.substr(at))) {
            continue;
        }
        append_wide(wide, text.substr(run, at - run));
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const auto third = static_cast<unsigned char>(text[at + 2]);
        wide += static_cast<wchar_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F));
        run = at + 3;
        at += 2;
    }
    append_wide(wide, text.substr(run));
    return wide;
}

std::string narrow(std::wstring_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            utf8 += unicode::encode_utf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                         (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            // An unpaired surrogate gets the three-byte form of its value.
            utf8 += unicode::encode_utf8(static_cast<char32_t>(unit));
        }
    }
    return utf8;
}

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        text = narrow(std::wstring_view(buffer, length));
    }
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "Windows error " + std::to_string(code);
    }
    return text;
}

Error error_of(unsigned long code) { return make_error(error_text(code)); }

}  // namespace support::platform
