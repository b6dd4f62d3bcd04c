#pragma once
// A cable drawing's wire list: CSV text, one link a line, "A05,B05" or
// "A05-B05" (either end first), an optional header line "from,to", blank lines
// and "#" comments left out, LF or CR LF line ends. Every line is checked and
// the first wrong one refused with its number and why: the links come whole or
// not at all.

#include "results/wiring_links.h"

#include <optional>
#include <string>
#include <string_view>

namespace zepa {

enum class WireListFailure {
    NotText,      // bytes a text file does not hold (NUL, other control bytes) or not UTF-8
    NoLinks,      // nothing but blanks, comments and the header
    NotTwoPins,   // not two pin names parted by a comma or a dash
    UnknownPin,   // not a pin name: A01..A40, AGD, B01..B40, BGD
    PinBeyond,    // a pin above the part's pin count
    SameEnd,      // both pins at one end of the cable
    Twice,        // a link already given on an earlier line
};

struct WireListError {
    WireListFailure failure = WireListFailure::NotText;
    int line = 0;        // 1-based; 0 for the file as a whole
    std::string text;    // the pin name or line at fault, as given (made printable)
    int pinCount = 0;    // PinBeyond: the part's pins
    int firstLine = 0;   // Twice: where the link was given first
};

struct WireListReading {
    std::optional<LinkList> links;   // ascending; nothing on error
    WireListError error;
};

// Reads `bytes` for a part of `pinCount` pins (1..kMaxPins).
WireListReading readWireList(std::string_view bytes, int pinCount);

// The message for `error`, naming the line: "line 7: A41 is not a pin: ...".
std::string wireListErrorText(const WireListError& error);

}   // namespace zepa
