#pragma once
// A print engine that records what the report asks of it, page by page, for
// checking the report's geometry without a printer.

#include "print/print_engine.h"

#include <functional>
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
    FontStyle font;
};

struct RecordedPage {
    std::vector<RecordedLine> lines;
    std::vector<RecordedText> texts;
};

class RecordingEngine final : public PrintEngine {
public:
    int widthPt = 571;   // the worked example: 4760 x 6814 pixels at 600 dpi
    int heightPt = 818;
    // Called as each page is ended (tests use it to move the clock on).
    std::function<void()> onPageEnd;

    // The first page is open from the start.
    std::vector<RecordedPage> pages = std::vector<RecordedPage>(1);

    int pageWidthPt() const override { return widthPt; }
    int pageHeightPt() const override { return heightPt; }
    void nextPage() override
    {
        if (onPageEnd)
            onPageEnd();
        pages.emplace_back();
    }
    void selectFont(FontStyle style) override { font_ = style; }
    void drawLine(int x1, int y1, int x2, int y2, const LinePen& pen) override
    {
        pages.back().lines.push_back({x1, y1, x2, y2, pen});
    }
    void drawBoxText(const std::string& text, const BoxPt& box, int flags) override
    {
        pages.back().texts.push_back({text, box, flags, font_});
    }

private:
    FontStyle font_ = FONT_NORMAL;
};

}   // namespace zepa::test
