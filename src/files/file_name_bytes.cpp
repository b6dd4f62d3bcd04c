/*
 * Converts file names between raw bytes and UTF-16 without losing bytes that are not UTF-8.
 * Decoding peels one valid sequence at a time off the front and turns a byte that starts none into
 * a lone low surrogate; encoding reverses this. The round trip works because the decoder refuses
 * encoded surrogates, so a lone one in its output can only be an escaped byte. The validity check
 * shares the decoder's test, and a second encoder mode writes lone surrogates out instead of
 * undoing them.
 */
#include "files/file_name_bytes.h"

namespace zepa {

namespace {

constexpr char16_t kEscapedByteBase = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `bytes` and its code
// point; 0 when it is not one (overlong, a surrogate, past U+10FFFF, cut short).
std::size_t validSequence(std::string_view bytes, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte, or 0xF8 and above, cannot start a sequence.
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(byte))
            return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    // The smallest value catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that a
    // two-byte form must reach.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// UTF-8 of `text` into `bytes`. With `escapedBytes`, U+DC80..U+DCFF go back
// to the bytes they stand for and any other unpaired surrogate fails; without
// it, an unpaired surrogate is written as the three bytes UTF-8 forbids for it.
bool toUtf8(std::u16string_view text, bool escapedBytes, std::string& bytes)
{
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        // Pairs are tested first, so a low surrogate that completes a pair is not taken for an
        // escaped byte.
        if (unit <= 0xDBFF && surrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            appendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (escapedBytes && unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
            bytes.push_back(char(unit - kEscapedByteBase));
        } else if (escapedBytes && surrogate) {
            return false;
        } else {
            // Without escapes a lone surrogate lands here too: U+DCE9 becomes ED B3 A9.
            appendUtf8(bytes, unit);
        }
    }
    return true;
}

}   // namespace

std::u16string fileNameFromBytes(std::string_view bytes)
{
    std::u16string name;
    name.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = validSequence(bytes, c);
        if (length == 0) {
            // Only one byte is given up and the rest is tried again: E2 82 41 becomes U+DCE2,
            // U+DC82 and "A". ASCII is always valid, so the byte here is at least 0x80.
            name.push_back(char16_t(kEscapedByteBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        if (c >= 0x10000) {
            name.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            name.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            name.push_back(char16_t(c));
        }
        bytes.remove_prefix(length);
    }
    return name;
}

bool isValidUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = validSequence(bytes, c);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> fileNameToBytes(std::u16string_view name)
{
    std::string bytes;
    // On failure the bytes gathered so far are dropped.
    return toUtf8(name, true, bytes) ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

std::string utf8KeepingUnpairedSurrogates(std::u16string_view text)
{
    std::string bytes;
    // The result can be ignored, as only the escaped mode returns false.
    toUtf8(text, false, bytes);
    return bytes;
}

}   // namespace zepa
