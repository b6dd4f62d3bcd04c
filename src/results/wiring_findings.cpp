/*
 * Explains a failed wiring check in words, turning missing and extra links into findings such as
 * swapped, open or shorted lines. The builder copies the check into end-A by end-B grids, two of
 * which hold the differences still to explain. It tries whole-connector and whole-pin patterns
 * first, then single rows, then the nets that leftover extra links join. Each step removes what it
 * explains, so the order of the steps decides how a difference is described.
 */
#include "results/wiring_findings.h"

#include "results/finding_kind_names.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace zepa {
namespace {

// Index 0 stays unused. The ground line keeps its number whatever the pin count, so for a 5-pin
// cable the slots 6..40 stay false and are skipped by loops over lines_.
constexpr int kLineSlots = kGroundLine + 1;   // lines are indexed by their number, 1..41
using Grid = std::array<std::array<bool, kLineSlots>, kLineSlots>;

// "05" for a pin, "GD" for the ground line.
std::string lineDigits(int line)
{
    return lineName('A', line).substr(1);
}

std::string countOf(int value, const char* word)
{
    return std::to_string(value) + ' ' + word + (value == 1 ? "" : "s");
}

// "x", "x and y", "x, y and z" (or "or" in place of "and").
std::string listWords(const std::vector<std::string>& items, const char* conjunction)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? std::string(" ") + conjunction + ' ' : std::string(", ");
        text += items[i];
    }
    return text;
}

// Names the end-B side alone, so the links passed in must share one end-A line, which the caller
// names itself.
std::string endBNames(const LinkList& links, const char* conjunction)
{
    std::vector<std::string> names;
    for (const WiringLink& link : links)
        names.push_back(lineName('B', link.endB));
    return listWords(names, conjunction);
}

std::string linkTexts(const LinkList& links)
{
    std::string text;
    for (const WiringLink& link : links)
        text += (text.empty() ? "" : ", ") + linkText(link);
    return text;
}

// Terminals of the cable for grouping lines into nets: end-A line l is l, end-B line l is kLineSlots + l.
constexpr int kTerminalCount = 2 * kLineSlots;
// With the ground line at 41, A01 is terminal 1, AGD 41, B01 43 and BGD 83. Ascending terminals
// therefore put end A before end B, which netName builds on.
constexpr int terminalA(int line)
{
    return line;
}
constexpr int terminalB(int line)
{
    return kLineSlots + line;
}

// Disjoint sets of terminals. A copy carries its partition along, which lets classifyNets start
// from the reference's nets and add links without changing them. find() shortens paths as it goes,
// so even a lookup needs a non-const object.
class UnionFind {
public:
    UnionFind() { std::iota(parent_.begin(), parent_.end(), 0); }
    int find(int t)
    {
        // Path halving: with parents 1 -> 2 -> 3 -> 4, find(1) hangs 1 under 3, steps to 3 and
        // then reaches the root 4.
        while (parent_[t] != t)
            t = parent_[t] = parent_[parent_[t]];
        return t;
    }
    // Uniting two terminals of the same set makes the root its own parent again, so repeats do no
    // harm. A unite can change a set's root; compare roots only after the last one.
    void unite(int s, int t) { parent_[find(s)] = find(t); }

private:
    std::array<int, kTerminalCount> parent_;
};

// Works for one build(): the steps use up missingLeft_ and extraLeft_, and the findings are moved
// out at the end.
class FindingsBuilder {
public:
    explicit FindingsBuilder(const WiringCheck& check) : n_(check.tested.pinCount)
    {
        // Ascending with the ground line last. Link lists made by looping over lines_ come out
        // ascending for that reason, and classifyRows and classifyOpen count on the ground link
        // being at the back.
        for (int line = 1; line <= n_; ++line)
            lines_.push_back(line);
        lines_.push_back(kGroundLine);
        for (const WiringLink& link : check.tested.links)
            tested_[link.endA][link.endB] = true;
        for (const WiringLink& link : check.expected.links)
            expected_[link.endA][link.endB] = true;
        for (const WiringLink& link : check.missing)
            missingLeft_[link.endA][link.endB] = true;
        for (const WiringLink& link : check.extra)
            extraLeft_[link.endA][link.endB] = true;
    }

    std::vector<WiringFinding> build()
    {
        // A mirrored connector also looks like pairs of swapped pins (1 with 5 and 2 with 4 on a
        // straight 5-pin cable), so the swap search runs only when no mirror was found.
        // classifyNets comes last because it expects the rows to have used up every missing link.
        if (!findMirror())
            findSwappedRows();
        classifyRows();
        classifyNets();
        // Puts the findings in the order of their first link instead of the order in which the
        // steps made them.
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const WiringFinding& x, const WiringFinding& y) { return firstLink(x) < firstLink(y); });
        return std::move(findings_);
    }

private:
    // The smallest link of a finding. Taking the fronts is enough because both lists are
    // ascending.
    static WiringLink firstLink(const WiringFinding& finding)
    {
        if (finding.missing.empty() && finding.extra.empty())
            return {};
        if (finding.missing.empty())
            return finding.extra.front();
        if (finding.extra.empty())
            return finding.missing.front();
        return std::min(finding.missing.front(), finding.extra.front());
    }

    // A finding whose text is its kind's title, then `details`.
    WiringFinding& add(FindingKind kind, const std::string& details)
    {
        // The returned reference points into findings_, so it holds only until the next add(),
        // which may reallocate the vector. Callers fill one finding before they add another.
        findings_.push_back({kind, findingKindTitle(kind) + std::string(": ") + details, {}, {}});
        return findings_.back();
    }

    // Moves link (a, b), if still unexplained, into `finding`.
    void explain(WiringFinding& finding, int a, int b)
    {
        // Clearing the flag keeps a difference out of later findings. A link with neither flag set
        // is passed over, so callers can hand in whole rows. Both flags are never set for one
        // link, since missing and extra are opposite set differences.
        if (missingLeft_[a][b]) {
            missingLeft_[a][b] = false;
            finding.missing.push_back({a, b});
        }
        if (extraLeft_[a][b]) {
            extraLeft_[a][b] = false;
            finding.extra.push_back({a, b});
        }
    }

    // Covers the ground column too, so both the lacking and the surplus links of the line end up
    // in this finding.
    void explainRow(WiringFinding& finding, int a)
    {
        for (int b : lines_)
            explain(finding, a, b);
    }

    // The links set in one row of `grid`, ascending. It serves the leftover grids and also
    // tested_, where it gives everything the line reaches.
    LinkList left(const Grid& grid, int a) const
    {
        LinkList links;
        for (int b : lines_) {
            if (grid[a][b])
                links.push_back({a, b});
        }
        return links;
    }

    // Looks at unexplained differences, so a row already covered by a finding no longer counts as
    // differing.
    bool rowDiffers(int a) const
    {
        return std::any_of(lines_.begin(), lines_.end(), [&](int b) { return missingLeft_[a][b] || extraLeft_[a][b]; });
    }

    bool rowIsEmpty(const Grid& grid, int a) const
    {
        return std::none_of(lines_.begin(), lines_.end(), [&](int b) { return grid[a][b]; });
    }

    bool columnIsEmpty(const Grid& grid, int b) const
    {
        return std::none_of(lines_.begin(), lines_.end(), [&](int a) { return grid[a][b]; });
    }

    // End B's connector flipped: every end-A line reaches the mirror image of the
    // end-B pins it should reach. Judged on the pins; ground differences stay for the rows.
    bool findMirror()
    {
        // With two pins a mirror is the same as a swap, which findSwappedRows reports; with one
        // pin it changes nothing.
        if (n_ < 3)
            return false;
        bool differs = false;
        for (int a : lines_) {
            for (int b = 1; b <= n_; ++b) {
                // On 5 pins column 1 is held against 5, 2 against 4, and 3 against itself. The AGD
                // row takes part as well, but the BGD column does not. One mismatch rules the
                // mirror out.
                if (tested_[a][b] != expected_[a][n_ + 1 - b])
                    return false;
                // Expected wiring can be its own mirror image, for instance when each pin reaches
                // every end-B pin. The test then matches on the pins, differs at ground alone, and
                // must not be reported as reversed.
                differs = differs || tested_[a][b] != expected_[a][b];
            }
        }
        if (!differs)
            return false;

        // Not empty here: a difference needs at least one expected pin link, and its mirror image
        // was found in the test.
        LinkList pinLinks;
        for (int a : lines_) {
            for (int b = 1; b <= n_; ++b) {
                if (tested_[a][b])
                    pinLinks.push_back({a, b});
            }
        }
        // The example runs from the first pin's link to the last pin's link.
        auto last =
            std::find_if(pinLinks.rbegin(), pinLinks.rend(), [](WiringLink l) { return l.endA != kGroundLine; });
        std::string example = linkText(pinLinks.front());
        // A straight 5-pin cable, reversed, shows A01 to B05 and A05 to B01. The second half is
        // dropped if there is a single pin link or if only AGD has links.
        if (last != pinLinks.rend() && *last != pinLinks.front())
            example += " ... " + linkText(*last);
        WiringFinding& finding = add(FindingKind::Reversed, "end B is wired in mirror order (" + example + ")");
        for (int a : lines_) {
            for (int b = 1; b <= n_; ++b)
                explain(finding, a, b);
        }
        std::sort(finding.missing.begin(), finding.missing.end());
        std::sort(finding.extra.begin(), finding.extra.end());
        return true;
    }

    // Compares complete rows, ground column included, so a swapped pin with an additional fault of
    // its own does not match.
    bool sameRow(int testedRow, int expectedRow) const
    {
        return std::all_of(lines_.begin(), lines_.end(),
                           [&](int b) { return tested_[testedRow][b] == expected_[expectedRow][b]; });
    }

    // Pins whose wiring is exactly another pin's expected wiring, in a closed cycle:
    // two pins swapped (crossed), or three and more rotated.
    void findSwappedRows()
    {
        // Only differing pins are candidates. A pin wired as expected cannot be part of a swap,
        // even if its expected wiring equals what another pin carries.
        std::vector<int> differing;
        for (int a = 1; a <= n_; ++a) {
            if (rowDiffers(a))
                differing.push_back(a);
        }
        // takes[i] = j: pin i carries what pin j should, and no other differing pin's wiring.
        std::array<int, kLineSlots> takes{};
        // With 2 and 3 swapped, A02 reaches B03 and A03 reaches B02, giving takes[2] = 3 and
        // takes[3] = 2. If several pins share the same expected wiring, the source is ambiguous
        // and takes stays 0, leaving the pin to classifyRows.
        for (int i : differing) {
            int match = 0;
            int matches = 0;
            for (int j : differing) {
                if (j != i && sameRow(i, j)) {
                    match = j;
                    ++matches;
                }
            }
            if (matches == 1)
                takes[i] = match;
        }

        std::array<bool, kLineSlots> done{};
        for (int start : differing) {
            if (done[start] || takes[start] == 0)
                continue;
            std::vector<int> cycle{start};
            int k = takes[start];
            // Follows takes until it returns to `start`, hits a dead end or meets a reported pin.
            // The size limit stops chains that run into a cycle without `start`: with takes 1 ->
            // 2, 2 -> 3 and 3 -> 2, start 1 would circle between 2 and 3 forever. It is dropped
            // here, and start 2 then finds the pair.
            while (k != 0 && k != start && !done[k] && cycle.size() < differing.size()) {
                cycle.push_back(k);
                k = takes[k];
            }
            if (k != start)
                continue;
            // Sorting gives up the direction of a rotation; the tested links added in brackets
            // show which pin goes where.
            std::sort(cycle.begin(), cycle.end());
            std::vector<std::string> digits;
            LinkList links;
            for (int pin : cycle) {
                done[pin] = true;
                digits.push_back(lineDigits(pin));
                LinkList row = left(tested_, pin);
                links.insert(links.end(), row.begin(), row.end());
            }
            const bool crossed = cycle.size() == 2;
            std::string text = "lines " + listWords(digits, "and") + (crossed ? " are swapped" : " are rotated");
            if (!links.empty())
                text += " (" + linkTexts(links) + ")";
            WiringFinding& finding = add(crossed ? FindingKind::Crossed : FindingKind::Rotated, std::move(text));
            // The whole row is explained by the swap, so classifyRows finds nothing left on these
            // pins.
            for (int pin : cycle)
                explainRow(finding, pin);
        }
    }

    // What one end-A line lacks and has too many, read line by line.
    void classifyRows()
    {
        // Missing links are all explained after this loop. Extra links on a pin that lacks nothing
        // stay, because they may be half of a short that classifyNets describes as a whole.
        for (int a : lines_) {
            const LinkList missing = left(missingLeft_, a);
            const LinkList extra = left(extraLeft_, a);
            const std::string name = lineName('A', a);
            // Lacking one link and having another reads as a wrong destination: missing A03-B03
            // with extra A03-B04 gives "A03 goes to B04 instead of B03".
            if (!missing.empty() && !extra.empty()) {
                const bool ground = a == kGroundLine;
                WiringFinding& finding =
                    add(ground ? FindingKind::GroundMiswired : FindingKind::Miswire,
                        name + " goes to " + endBNames(extra, "and") + " instead of " + endBNames(missing, "and"));
                explainRow(finding, a);
            } else if (!missing.empty()) {
                classifyOpen(a, missing);
            } else if (!extra.empty() && a == kGroundLine) {
                // BGD is the last column, so the links before it are the ones to pins. An extra
                // AGD to BGD link stays for classifyNets.
                LinkList toPins(extra.begin(), std::find_if(extra.begin(), extra.end(),
                                                            [](WiringLink l) { return l.endB == kGroundLine; }));
                if (toPins.empty())
                    continue;
                WiringFinding& finding = add(FindingKind::GroundMiswired, "AGD reaches " + endBNames(toPins, "and"));
                for (const WiringLink& link : toPins)
                    explain(finding, link.endA, link.endB);
            }
        }
    }

    // Takes the list by value because the ground link is removed from it once reported.
    void classifyOpen(int a, LinkList missing)
    {
        // An ascending list has BGD at the back if it is there at all. Pins that AGD should also
        // reach get a second finding below.
        if (a == kGroundLine && missing.back().endB == kGroundLine) {
            WiringFinding& finding = add(FindingKind::GroundOpen, "AGD does not reach BGD");
            explain(finding, kGroundLine, kGroundLine);
            missing.pop_back();
            if (missing.empty())
                return;
        }
        // The line counts as dead at both ends only if A and B of that number touch nothing. If
        // A05 reaches nothing but A06 reaches B05, the finding is "A05 does not reach B05"
        // instead.
        const bool wholeLine = a != kGroundLine && missing.size() == 1 && missing.front().endB == a
                               && rowIsEmpty(tested_, a) && columnIsEmpty(tested_, a);
        WiringFinding& finding =
            wholeLine ? add(FindingKind::NotConnected, "line " + lineDigits(a) + " is not connected at either end")
                      : add(FindingKind::Open, lineName('A', a) + " does not reach " + endBNames(missing, "or"));
        for (const WiringLink& link : missing)
            explain(finding, link.endA, link.endB);
    }

    // A net of the reference: the terminals its links join (one alone if it has none).
    struct Net {
        std::vector<int> terminals;   // ascending
        bool ground = false;          // holds AGD or BGD
    };

    static std::string terminalName(int terminal)
    {
        return terminal < kLineSlots ? lineName('A', terminal) : lineName('B', terminal - kLineSlots);
    }

    // "line 05" for Ann-Bnn, "A05" for one terminal, else "A02-A05-B02-B05".
    static std::string netName(const Net& net, bool& isLine)
    {
        const std::vector<int>& t = net.terminals;
        isLine = t.size() == 2 && t[1] == terminalB(t[0]);
        if (isLine)
            return lineDigits(t[0]);
        std::string name;
        for (int terminal : t)
            name += (name.empty() ? "" : "-") + terminalName(terminal);
        return name;
    }

    static std::string netNames(const std::vector<Net>& nets)
    {
        std::vector<std::string> names;
        bool allLines = true;
        for (const Net& net : nets) {
            bool isLine = false;
            names.push_back(netName(net, isLine));
            if (isLine)
                names.back() = "line " + names.back();
            allLines = allLines && isLine;
        }
        if (allLines && names.size() > 1) {
            for (std::string& name : names)
                name.erase(0, 5);
            return "lines " + listWords(names, "and");
        }
        return listWords(names, "and");
    }

    // The extra links no row explained, grouped by the reference nets they join:
    // one finding per group. A link between the ground lines is named on its own,
    // since "connected to ground" does not say that AGD reaches BGD.
    void classifyNets()
    {
        // Must be taken out before the grouping below, or this link would merge the nets of both
        // ground lines into one group.
        if (extraLeft_[kGroundLine][kGroundLine])
            explain(add(FindingKind::UnexpectedConnection, "AGD reaches BGD"), kGroundLine, kGroundLine);

        UnionFind reference;
        for (int a : lines_) {
            for (int b : lines_) {
                if (expected_[a][b])
                    reference.unite(terminalA(a), terminalB(b));
            }
        }
        // Has to run before `joined` is built. Afterwards each remaining extra link connects two
        // different reference nets.
        explainLinksWithinNets(reference);
        // `reference` keeps the nets as they should be, while `joined` also merges those connected
        // by extra links. Comparing the two shows which nets were shorted together.
        UnionFind joined = reference;
        std::vector<WiringLink> extras;
        for (int a : lines_) {
            for (int b : lines_) {
                if (extraLeft_[a][b]) {
                    extras.push_back({a, b});
                    joined.unite(terminalA(a), terminalB(b));
                }
            }
        }

        // Terminals in reading order: A and B of line 1, then line 2, ... then the ground lines.
        std::vector<int> terminals;
        for (int line : lines_) {
            terminals.push_back(terminalA(line));
            terminals.push_back(terminalB(line));
        }

        for (const WiringLink& first : extras) {
            if (!extraLeft_[first.endA][first.endB])
                continue;   // already taken with an earlier link's group
            // All unions are done by now, so this root identifies the group for the rest of the
            // loop.
            const int group = joined.find(terminalA(first.endA));

            std::vector<Net> nets;
            std::vector<int> netRoots;
            for (int terminal : terminals) {
                if (joined.find(terminal) != group)
                    continue;
                const int root = reference.find(terminal);
                const auto found = std::find(netRoots.begin(), netRoots.end(), root);
                Net& net = found == netRoots.end() ? (netRoots.push_back(root), nets.emplace_back())
                                                   : nets[std::size_t(found - netRoots.begin())];
                net.terminals.push_back(terminal);
                net.ground = net.ground || terminal == terminalA(kGroundLine) || terminal == terminalB(kGroundLine);
            }
            // Reading order gave A02, B02, A05, B05; netName needs A02, A05, B02, B05.
            for (Net& net : nets)
                std::sort(net.terminals.begin(), net.terminals.end());

            std::vector<Net> signalNets;
            bool ground = false;
            int wiredSignalNets = 0;
            for (const Net& net : nets) {
                ground = ground || net.ground;
                if (!net.ground) {
                    signalNets.push_back(net);
                    // A net of one terminal has no link in the reference. It does not count
                    // towards a short between wired nets.
                    wiredSignalNets += net.terminals.size() > 1 ? 1 : 0;
                }
            }

            LinkList links;
            for (const WiringLink& link : extras) {
                if (extraLeft_[link.endA][link.endB] && joined.find(terminalA(link.endA)) == group)
                    links.push_back(link);
            }

            // Signal nets joined to one another by a link of their own, not only through ground.
            UnionFind direct = reference;
            for (const WiringLink& link : links) {
                if (link.endA != kGroundLine && link.endB != kGroundLine)
                    direct.unite(terminalA(link.endA), terminalB(link.endB));
            }
            bool signalsJoined = false;
            for (std::size_t i = 0; i < signalNets.size() && !signalsJoined; ++i) {
                // One terminal per net is enough, since `direct` started from the reference and
                // holds each of its nets together. A single joined pair settles the question for
                // the group.
                for (std::size_t j = i + 1; j < signalNets.size(); ++j)
                    signalsJoined =
                        signalsJoined
                        || direct.find(signalNets[i].terminals.front()) == direct.find(signalNets[j].terminals.front());
            }

            WiringFinding* finding = nullptr;
            if (ground && signalsJoined) {
                finding = &add(FindingKind::Short, netNames(signalNets) + " are connected together and to ground");
            } else if (ground && !signalNets.empty()) {
                finding =
                    &add(FindingKind::ShortToGround,
                         netNames(signalNets) + (signalNets.size() == 1 ? " is" : " are") + " connected to ground");
            } else if (!ground && wiredSignalNets >= 2) {
                finding = &add(FindingKind::Short, netNames(signalNets) + " are connected together");
            } else {
                finding = &add(FindingKind::UnexpectedConnection, reachPhrases(links));
            }
            // Clears the group's links, which makes the outer loop skip its other members.
            for (const WiringLink& link : links)
                explain(*finding, link.endA, link.endB);
        }
    }

    // Extra links inside one net of the reference join nothing new: one finding
    // per net names them.
    void explainLinksWithinNets(UnionFind& reference)
    {
        // Example: the reference links A01 to B01 and B02, and A02 to B01. An extra A02 to B02
        // lies within that net. The first such link collects all of its net's extras, so the loop
        // passes over the others later.
        for (int a : lines_) {
            for (int b : lines_) {
                if (!extraLeft_[a][b] || reference.find(terminalA(a)) != reference.find(terminalB(b)))
                    continue;
                const int net = reference.find(terminalA(a));
                LinkList links;
                for (int x : lines_) {
                    for (int y : lines_) {
                        if (extraLeft_[x][y] && reference.find(terminalA(x)) == net
                            && reference.find(terminalB(y)) == net)
                            links.push_back({x, y});
                    }
                }
                WiringFinding& finding = add(FindingKind::UnexpectedConnection, reachPhrases(links));
                for (const WiringLink& link : links)
                    explain(finding, link.endA, link.endB);
            }
        }
    }

    // "A05 reaches B05 and B06, A07 reaches B05".
    static std::string reachPhrases(const LinkList& links)
    {
        // Needs links with the same end-A line next to each other; a line scattered over the list
        // would get several phrases.
        std::string text;
        for (std::size_t i = 0; i < links.size();) {
            std::size_t end = i;
            while (end < links.size() && links[end].endA == links[i].endA)
                ++end;
            const LinkList row(links.begin() + std::ptrdiff_t(i), links.begin() + std::ptrdiff_t(end));
            text += (text.empty() ? "" : ", ") + lineName('A', links[i].endA) + " reaches " + endBNames(row, "and");
            i = end;
        }
        return text;
    }

    // The tested pin count, which is also the expected one, because a different count never gets
    // as far as the builder.
    int n_;
    std::vector<int> lines_;   // 1..n, then the ground line
    Grid tested_{};
    Grid expected_{};
    Grid missingLeft_{};   // differences no finding has explained yet
    Grid extraLeft_{};
    std::vector<WiringFinding> findings_;
};

}   // namespace

// Only LinksDiffer carries links to analyse. Damaged records and differing pin counts get one
// fixed finding with empty link lists.
std::vector<WiringFinding> findingsOf(const WiringCheck& check)
{
    switch (check.verdict) {
    case CheckVerdict::Empty:
    case CheckVerdict::Pass:
        return {};
    case CheckVerdict::Damaged:
        return {{FindingKind::Damaged,
                 findingKindTitle(FindingKind::Damaged) + std::string(": the record is damaged"),
                 {},
                 {}}};
    case CheckVerdict::PinsDiffer:
        // Reads "test has 5 lines, reference has 4" after the title; the noun follows the test's
        // count, so one pin gives "1 line".
        return {{FindingKind::NotCompared,
                 findingKindTitle(FindingKind::NotCompared) + std::string(": test has ")
                     + countOf(check.tested.pinCount, "line") + ", reference has "
                     + std::to_string(check.expected.pinCount),
                 {},
                 {}}};
    case CheckVerdict::LinksDiffer:
        break;
    }
    return FindingsBuilder(check).build();
}

// findingCount matters for LinksDiffer alone. It counts findings, not links: two swapped pins with
// two missing and two extra links are "1 difference".
std::string verdictText(const WiringCheck& check, std::size_t findingCount, std::string_view referenceName)
{
    const std::string quoted = '"' + std::string(referenceName) + '"';
    switch (check.verdict) {
    case CheckVerdict::Empty:
        return "No test stored";
    case CheckVerdict::Damaged:
        return "Not checked: the record is damaged";
    case CheckVerdict::Pass:
        return "PASS: matches reference " + quoted;
    case CheckVerdict::PinsDiffer:
        return "FAIL: not compared with " + quoted;
    case CheckVerdict::LinksDiffer:
        break;
    }
    return "FAIL: " + countOf(int(findingCount), "difference") + " from " + quoted;
}

}   // namespace zepa
