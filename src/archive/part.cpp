/*
 * Checks, writes and reads the text forms of a part: its NUMBER@REV key, its state word and its
 * list of wiring links, and picks the approved revision in force. Number and revision pass through
 * one set of name rules, whether they arrive as a key or as text to be split, and a broken rule
 * becomes a sentence for the user. Readers answer nothing, or an error text, for input they
 * refuse, so a caller never gets a half-read value. The functions keep no state between calls.
 */
#include "archive/part.h"

#include "files/file_name_bytes.h"

#include <algorithm>

namespace zepa {
namespace {

// The code points of `text`, which is valid UTF-8.
std::vector<char32_t> codePointsOf(std::string_view text)
{
    // The lead byte gives the sequence length and its low bits, and each following byte adds six
    // more: C2 A0 gives 2, then (2 << 6) | 0x20 = 0xA0, the no-break space. Overlong or stray
    // bytes are not detected, so the text must be validated first.
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        for (int k = 1; k < length && i + std::size_t(k) < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3f);
        points.push_back(point);
        i += std::size_t(length);
    }
    return points;
}

bool isControl(char32_t c)
{
    // Besides the C0 and C1 ranges this takes in U+2028 and U+2029, which break lines too.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

bool isBlank(char32_t c)
{
    // Zero-width characters (U+200B, U+FEFF) count as blanks, since two names differing only by
    // one would look the same.
    return c == ' ' || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200b) || c == 0x202f || c == 0x205f
           || c == 0x3000 || c == 0xfeff;
}

bool isQuote(char32_t c)
{
    return c == '\'' || c == '"' || c == '`' || c == 0xab || c == 0xbb || (c >= 0x2018 && c <= 0x201f) || c == 0x2039
           || c == 0x203a;
}

}   // namespace

std::optional<PartNameProblem> partNameProblem(std::string_view name)
{
    if (name.empty())
        return PartNameProblem::Empty;
    // Must come before the decoding below, which relies on valid UTF-8.
    if (!isValidUtf8(name))
        return PartNameProblem::NotUtf8;
    const std::vector<char32_t> points = codePointsOf(name);
    // Only the first broken rule is reported, so a tab is named as a control character, not as a
    // blank.
    if (std::any_of(points.begin(), points.end(), isControl))
        return PartNameProblem::Control;
    if (std::any_of(points.begin(), points.end(), isBlank))
        return PartNameProblem::Blank;
    if (std::any_of(points.begin(), points.end(), isQuote))
        return PartNameProblem::Quote;
    if (name.find('@') != std::string_view::npos)
        return PartNameProblem::At;
    // The limit counts bytes, not characters: a two-byte letter uses up two.
    if (name.size() > kMaxPartNameBytes)
        return PartNameProblem::TooLong;
    return std::nullopt;
}

std::string partNameProblemText(std::string_view what, PartNameProblem problem)
{
    const std::string the = "The " + std::string(what);
    switch (problem) {
    case PartNameProblem::Empty:
        return the + " is empty; give one.";
    case PartNameProblem::NotUtf8:
        return the + " is not valid UTF-8 text; give it in UTF-8.";
    case PartNameProblem::Control:
        return the + " holds a control character (a line break, a tab or the like); type it on one line.";
    case PartNameProblem::Blank:
        return the + " holds a blank; part numbers and revisions are written without spaces.";
    case PartNameProblem::Quote:
        return the + " holds a quotation mark; part numbers and revisions are written without them.";
    case PartNameProblem::At:
        return the + " holds '@', which parts the number from the revision in NUMBER@REV.";
    case PartNameProblem::TooLong:
        return the + " is longer than " + std::to_string(kMaxPartNameBytes) + " bytes.";
    }
    // Reached only by a value outside the enumerators above.
    return the + " cannot be used.";
}

std::optional<std::string> partKeyProblem(const PartKey& key)
{
    if (const std::optional<PartNameProblem> problem = partNameProblem(key.number))
        return partNameProblemText("part number", *problem);
    if (const std::optional<PartNameProblem> problem = partNameProblem(key.revision))
        return partNameProblemText("revision", *problem);
    return std::nullopt;
}

std::string partKeyText(const PartKey& key)
{
    return key.number + '@' + key.revision;
}

ParsedPartKey parsePartKeyText(std::string_view text, bool revisionOptional)
{
    // Splits at the last '@', so "A@B@C" gives number "A@B", which is then refused for its '@'.
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos && !revisionOptional)
        return {std::nullopt, "name the part's revision as NUMBER@REV"};
    PartKey key{std::string(text.substr(0, at)),
                at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1))};
    if (const std::optional<PartNameProblem> problem = partNameProblem(key.number))
        return {std::nullopt, partNameProblemText("part number", *problem)};
    // A missing revision is let through here, but "X@" is refused as empty even when the revision
    // is optional.
    if (at != std::string_view::npos) {
        if (const std::optional<PartNameProblem> problem = partNameProblem(key.revision))
            return {std::nullopt, partNameProblemText("revision", *problem)};
    }
    return {std::move(key), {}};
}

std::string_view partStateWord(PartState state)
{
    return state == PartState::Approved ? "approved" : "draft";
}

std::optional<PartState> partStateOfWord(std::string_view word)
{
    if (word == "draft")
        return PartState::Draft;
    if (word == "approved")
        return PartState::Approved;
    return std::nullopt;
}

std::string partLinksText(const LinkList& links)
{
    std::string text;
    for (const WiringLink& link : links) {
        if (!text.empty())
            text += ' ';
        text += linkText(link);
    }
    return text;
}

std::optional<LinkList> partLinksOfText(std::string_view text, int pinCount)
{
    LinkList links;
    // An end is the ground line or a pin from 1 to pinCount.
    const auto fits = [pinCount](int line) { return line == kGroundLine || (line >= 1 && line <= pinCount); };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::optional<WiringLink> link = linkOfText(text.substr(start, end - start));
        // Links must rise strictly, so a duplicate or a list out of order is refused and each set
        // of links has one spelling.
        if (!link || !fits(link->endA) || !fits(link->endB) || (!links.empty() && !(links.back() < *link)))
            return std::nullopt;
        links.push_back(*link);
        start = end + 1;
    }
    // The loop ends before it sees a single trailing blank, so that is caught here. Empty text is
    // valid and gives no links.
    if (!text.empty() && text.back() == ' ')
        return std::nullopt;
    return links;
}

WiringReference partReference(const Part& part)
{
    return WiringReference::ofWiring(part.wiring(), "part " + partKeyText(part.key));
}

const Part* currentApprovedRevision(const std::vector<Part>& revisions, bool* ambiguous)
{
    // Points into `revisions`, so the result lasts only as long as that vector is left alone.
    const Part* latest = nullptr;
    bool tie = false;
    for (const Part& part : revisions) {
        if (part.state != PartState::Approved)
            continue;
        // A later approval clears a tie among older ones: times 5, 5, 7 give the third, while 5,
        // 7, 7 give null with `ambiguous` set. Null without it means nothing is approved.
        if (!latest || part.approvedAt > latest->approvedAt) {
            latest = &part;
            tie = false;
        } else if (part.approvedAt == latest->approvedAt) {
            tie = true;
        }
    }
    if (ambiguous)
        *ambiguous = tie;
    return tie ? nullptr : latest;
}

}   // namespace zepa
