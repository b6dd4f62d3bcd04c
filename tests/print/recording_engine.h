#pragma once
// A print engine that records what the report asks of it, page by page, for
// checking the report's geometry without a printer.

#include "print/print_engine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zepa::test {

struct RecordedLine {
    int x1, y1, x2, y2;
    LinePen pen;
    bool operator==(const RecordedLine&) const = default;
};

struct RecordedText {
    std::string text;
    BoxPt box;
    int flags;
    int fontSlot;
    int fontStyle;
};

struct RecordedPage {
    std::vector<RecordedLine> lines;
    std::vector<RecordedText> texts;
};

class RecordingEngine final : public PrintEngine {
public:
    // What the printer answers.
    int startAnswer = 0;
    int documentAnswer = 0;
    int widthPt = 571;    // the worked example: 4760 x 6814 pixels at 600 dpi
    int heightPt = 818;
    // Called as each page is ended (tests use it to move the clock on).
    std::function<void()> onPageEnd;

    // The calls in order, by name, for the job's outline.
    std::vector<std::string> calls;
    std::vector<RecordedPage> pages;
    std::optional<std::string> deviceName;
    int copies = 0;

    int startPrinting(const std::optional<std::string>& name, int copyCount) override
    {
        calls.push_back("startPrinting");
        deviceName = name;
        copies = copyCount;
        return startAnswer;
    }
    int beginDocument() override
    {
        calls.push_back("beginDocument");
        return documentAnswer;
    }
    int pageWidthPt() const override { return widthPt; }
    int pageHeightPt() const override { return heightPt; }
    int beginPage() override
    {
        calls.push_back("beginPage");
        pages.emplace_back();
        return 0;
    }
    void nextPage() override
    {
        calls.push_back("nextPage");
        if (onPageEnd)
            onPageEnd();
        pages.emplace_back();
    }
    int finishPage() override
    {
        calls.push_back("finishPage");
        if (onPageEnd)
            onPageEnd();
        return 1;
    }
    int finishDocument() override
    {
        calls.push_back("finishDocument");
        return 0;
    }
    int selectFont(int slot, int style) override
    {
        slot_ = slot;
        style_ = style;
        return 0;
    }
    int drawLine(int x1, int y1, int x2, int y2, const LinePen& pen) override
    {
        page().lines.push_back({x1, y1, x2, y2, pen});
        return 0;
    }
    int drawBoxText(const std::string& text, const BoxPt& box, int flags) override
    {
        page().texts.push_back({text, box, flags, slot_, style_});
        return 1;
    }

private:
    RecordedPage& page()
    {
        if (pages.empty())   // drawing before any page: keep it visible to the test
            pages.emplace_back();
        return pages.back();
    }

    int slot_ = 0;
    int style_ = 0;
};

}  // namespace zepa::test
