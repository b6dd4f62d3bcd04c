/*
 * Writes and reads the one-line requests that a later start sends to the running instance. The
 * writing side puts a word before the name and escapes the name byte by byte; the reading side
 * matches the same words, undoes the escapes and then checks the name. Both sides share the words
 * and needsEscape, so what one must escape the other refuses to see raw. A request stays Invalid
 * until its line has passed every check.
 */
#include "app/hand_over.h"

#include <optional>

namespace zepa {

namespace {

constexpr std::string_view kForwardLine = "forward\n";
constexpr std::string_view kOpenWord = "open ";
constexpr std::string_view kPortWord = "port ";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The percent sign is escaped too, or a name holding "%41" would come back as "A". Bytes from 0x80
// up pass unchanged, so names need not be UTF-8.
bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '%';
}

// Takes small letters as well, though encodedLine writes capitals; -1 marks anything that is not a
// hex digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool decodePercent(std::string_view encoded, std::string& decoded)
{
    decoded.clear();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            if (needsEscape(static_cast<unsigned char>(c)))
                return false;   // a raw control character: not what handOverLine writes
            decoded.push_back(c);
            continue;
        }
        // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 refuses it.
        if (i + 2 >= encoded.size())
            return false;   // cut short
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // "%0A" gives 0 * 16 + 10, a line feed; the step below then skips the two digits.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

std::string encodedLine(std::string_view word, const std::string& name)
{
    std::string line(word);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            line.push_back('%');
            line.push_back(kHexDigits[byte >> 4]);
            line.push_back(kHexDigits[byte & 0x0F]);
        } else {
            line.push_back(c);
        }
    }
    line.push_back('\n');
    return line;
}

// The name after `word` on a whole line, or nothing when it does not decode.
std::optional<std::string> decodedName(std::string_view line, std::string_view word)
{
    std::string name;
    // The caller has checked the word and the final '\n', so the length cannot wrap: "open /a\n"
    // gives 8 - 5 - 1 = 2, the "/a".
    const std::string_view encoded = line.substr(word.size(), line.size() - word.size() - 1);
    if (!decodePercent(encoded, name) || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

}   // namespace

std::string handOverLine(const std::string& path)
{
    return path.empty() ? std::string(kForwardLine) : encodedLine(kOpenWord, path);
}

std::string portHandOverLine(const std::string& device)
{
    return encodedLine(kPortWord, device);
}

bool isAbsolutePath(std::string_view path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    // The separator is required because "C:name" depends on the drive's current folder.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return true;
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

HandOverRequest parseHandOverLine(std::string_view line)
{
    HandOverRequest request;
    // Checked first, since decodedName cuts off the last character without looking at it.
    if (line.size() > kMaxHandOverLine || line.empty() || line.back() != '\n')
        return request;
    if (line == kForwardLine) {
        request.kind = HandOverRequest::Kind::Forward;
        return request;
    }
    if (line.substr(0, kPortWord.size()) == kPortWord) {
        std::optional<std::string> device = decodedName(line, kPortWord);
        if (!device || device->empty())
            return request;
        request.kind = HandOverRequest::Kind::UsePort;
        request.device = std::move(*device);
        return request;
    }
    if (line.substr(0, kOpenWord.size()) != kOpenWord)
        return request;
    std::optional<std::string> path = decodedName(line, kOpenWord);
    // An empty name ends here too, as it is not absolute.
    if (!path || !isAbsolutePath(*path))
        return request;
    request.kind = HandOverRequest::Kind::Open;
    request.path = std::move(*path);
    return request;
}

}   // namespace zepa
