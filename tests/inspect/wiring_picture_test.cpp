// The wiring picture as files and images, checked by its geometry: the SVG's
// lines read back and named by the labels at their ends, the PDF's words, and
// the PNG's size and the pixels along a link.

#include "inspect/wiring_painter.h"
#include "inspect/wiring_picture.h"

#include "pdf_tools.h"
#include "record_builder.h"
#include "svg_shapes.h"
#include "temp_folder.h"

#include <QFileInfo>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QSvgGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace zepa {
namespace {

using test::RecordBuilder;
using test::SvgShapes;
using test::TempFolder;
using Names = std::multiset<QString>;

// Pin 1 reaches B01 and B02, pin 2 reaches B01 and B03, the ground lines are joined.
ResultRecord groupingCase()
{
    return RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).groundsJoined();
}

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The names of the lines that run between two terminals, by their stroke's dashes.
std::map<QString, Names> linksByDashes(const SvgShapes& shapes)
{
    std::map<QString, Names> links;
    for (const test::SvgLink& link : test::drawnLinks(shapes))
        links[link.line->dashes].insert(link.name);
    return links;
}

Names allLinks(const SvgShapes& shapes)
{
    Names names;
    for (const auto& [dashes, links] : linksByDashes(shapes))
        names.insert(links.begin(), links.end());
    return names;
}

bool hasText(const SvgShapes& shapes, const QString& text)
{
    return std::any_of(shapes.texts.begin(), shapes.texts.end(),
                       [&](const test::SvgText& t) { return t.text == text; });
}

TEST(WiringPictureSvg, EveryLinkRunsBetweenTheDotsOfItsLabels)
{
    TempFolder folder;
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(groupingCase()));
    const PictureOutcome outcome = saveWiringPicture(diagram, q(folder / "grouping.svg"));
    ASSERT_TRUE(outcome.saved) << outcome.error.toStdString();

    const SvgShapes shapes = test::readSvgShapes(q(folder / "grouping.svg"));
    ASSERT_TRUE(shapes.read);
    EXPECT_EQ(shapes.viewBox.size(), wiringPictureSize(diagram));
    for (const char* label : {"A01", "A02", "A03", "AGD", "B01", "B02", "B03", "BGD"})
        EXPECT_TRUE(hasText(shapes, QString::fromLatin1(label))) << label;
    EXPECT_EQ(shapes.dots.size(), 8u);
    // Every line is a link (no legend without marks), each drawn once, B03 among them.
    EXPECT_EQ(shapes.lines.size(), 5u);
    EXPECT_EQ(allLinks(shapes), (Names{"A01-B01", "A01-B02", "A02-B01", "A02-B03", "AGD-BGD"}));
    EXPECT_FALSE(hasText(shapes, QStringLiteral("extra")));
}

TEST(WiringPictureSvg, MarksHaveTheirOwnStrokesAndTheLegendShowsThem)
{
    TempFolder folder;
    const WiringDiagram diagram = layoutDiagram(checkWiring(groupingCase(), WiringReference::straight()));
    ASSERT_TRUE(saveWiringPicture(diagram, q(folder / "checked.svg")).saved);
    const SvgShapes shapes = test::readSvgShapes(q(folder / "checked.svg"));
    ASSERT_TRUE(shapes.read);

    const std::map<QString, Names> links = linksByDashes(shapes);
    ASSERT_EQ(links.size(), 3u) << "matching, missing and extra links differ in their dashes";
    std::map<QString, Names> byMark;   // the legend's word for each dash pattern
    for (const auto& [legendWord, legendMark] :
         {std::pair{"matches", LinkMark::Matching}, std::pair{"missing", LinkMark::Missing},
          std::pair{"extra", LinkMark::Extra}}) {
        const char* const word = legendWord;   // a plain name the lambdas below can capture
        const LinkMark mark = legendMark;
        // The legend: a sample line just left of its word, in the same stroke as the links it names.
        const auto text = std::find_if(shapes.texts.begin(), shapes.texts.end(),
                                       [&](const test::SvgText& t) { return t.text == QLatin1String(word); });
        ASSERT_NE(text, shapes.texts.end()) << word;
        const auto sample =
            std::min_element(shapes.lines.begin(), shapes.lines.end(), [&](const auto& l, const auto& r) {
                return QLineF(l.to, text->baseline).length() < QLineF(r.to, text->baseline).length();
            });
        EXPECT_TRUE(test::linkNameOf(shapes, *sample).isEmpty()) << word;
        byMark[QLatin1String(word)] = links.count(sample->dashes) ? links.at(sample->dashes) : Names{};
        // Not by colour alone: the weight or the dashes tell the marks apart.
        EXPECT_EQ(sample->dashes.isEmpty(), mark == LinkMark::Matching) << word;
    }
    EXPECT_EQ(byMark["matches"], (Names{"A01-B01"}));
    EXPECT_EQ(byMark["missing"], (Names{"A02-B02", "A03-B03"}));
    EXPECT_EQ(byMark["extra"], (Names{"A01-B02", "A02-B01", "A02-B03", "AGD-BGD"}));
}

// Every line joined to every other: one junction whose spokes the reading
// expands into all 41 x 41 links, each in the extra links' dashes. Its junction
// is drawn as one solid upright bar from the first row to the ground row, each
// spoke level with its own row, under the caption naming its members in ranges
// (it was a hub that 82 dashed spokes crowded into).
TEST(WiringPictureSvg, AllLinesJoinedAreOneJunctionMarkedAsAWhole)
{
    TempFolder folder;
    const WiringDiagram diagram = layoutDiagram(checkWiring(test::allJoined40(), WiringReference::straight()));
    ASSERT_TRUE(saveWiringPicture(diagram, q(folder / "joined.svg")).saved);
    const SvgShapes shapes = test::readSvgShapes(q(folder / "joined.svg"));
    ASSERT_TRUE(shapes.read);
    ASSERT_EQ(shapes.junctions.size(), 1u);
    EXPECT_EQ(shapes.lines.size(), 2u * 41u + 3u) << "a spoke per member and the legend's three samples";
    const test::SvgLine& bar = shapes.junctions.front();
    EXPECT_TRUE(bar.dashes.isEmpty()) << "a bar, not a column of dashes";
    const double top = std::min(bar.from.y(), bar.to.y());
    const double bottom = std::max(bar.from.y(), bar.to.y());
    EXPECT_NEAR(top, shapes.dots[0].y(), 0.01);
    EXPECT_NEAR(bottom, shapes.dots[40].y(), 0.01);
    for (const test::SvgLine& spoke : shapes.lines)
        EXPECT_NEAR(spoke.from.y(), spoke.to.y(), 0.01) << "spokes and samples run level";
    const std::map<QString, Names> links = linksByDashes(shapes);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.begin()->second.size(), 41u * 41u);
    EXPECT_EQ(links.begin()->second.count(QStringLiteral("AGD-B17")), 1u);
    EXPECT_TRUE(hasText(shapes, QStringLiteral("A01-A40, AGD, B01-B40, BGD")));

    // The legend's extra sample carries the junction's dashes.
    const auto extraWord = std::find_if(shapes.texts.begin(), shapes.texts.end(),
                                        [](const test::SvgText& t) { return t.text == QLatin1String("extra"); });
    ASSERT_NE(extraWord, shapes.texts.end());
    const auto sample = std::min_element(shapes.lines.begin(), shapes.lines.end(), [&](const auto& l, const auto& r) {
        return QLineF(l.to, extraWord->baseline).length() < QLineF(r.to, extraWord->baseline).length();
    });
    EXPECT_EQ(sample->dashes, links.begin()->first);
}

// A saved picture says what it shows in a line above the layout.
TEST(WiringPictureSvg, TheTitleLineSitsAboveTheLayout)
{
    TempFolder folder;
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(groupingCase()));
    const QString title = QStringLiteral("Test 004  (03pin)  -  No reference chosen: the links as tested");
    ASSERT_TRUE(saveWiringPicture(diagram, q(folder / "titled.svg"), title).saved);
    const SvgShapes shapes = test::readSvgShapes(q(folder / "titled.svg"));
    const auto line =
        std::find_if(shapes.texts.begin(), shapes.texts.end(), [&](const test::SvgText& t) { return t.text == title; });
    ASSERT_NE(line, shapes.texts.end());
    for (const QPointF& dot : shapes.dots)
        EXPECT_LT(line->baseline.y(), dot.y());
    EXPECT_EQ(shapes.viewBox.size(), wiringPictureSize(diagram, title));
    EXPECT_GT(wiringPictureSize(diagram, title).height(), wiringPictureSize(diagram).height());
    EXPECT_EQ(allLinks(shapes), (Names{"A01-B01", "A01-B02", "A02-B01", "A02-B03", "AGD-BGD"}));

    ASSERT_TRUE(saveWiringPicture(diagram, q(folder / "titled.pdf"), title).saved);
    EXPECT_NE(test::pdfPageText((folder / "titled.pdf").string(), 1).find("No reference chosen"), std::string::npos);
}

// Painted into a tall target away from the origin: scaled to its width, centred
// down it, the layout's proportions kept.
TEST(WiringPictureSvg, ScalesToFitTheTargetKeepingProportions)
{
    TempFolder folder;
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(RecordBuilder().pins(2).straight()));
    const QSizeF natural = wiringPictureSize(diagram);
    const QRectF target(50, 20, 2 * natural.width(), 5 * natural.height());
    {
        QSvgGenerator generator;
        generator.setFileName(q(folder / "tall.svg"));
        generator.setViewBox(QRectF(0, 0, 1000, 1000));
        QPainter painter(&generator);
        paintWiringDiagram(painter, diagram, target);
    }
    const SvgShapes shapes = test::readSvgShapes(q(folder / "tall.svg"));
    ASSERT_EQ(allLinks(shapes), (Names{"A01-B01", "A02-B02"}));
    ASSERT_EQ(shapes.lines.size(), 2u);
    const test::SvgLine& first =
        shapes.lines[0].from.y() < shapes.lines[1].from.y() ? shapes.lines[0] : shapes.lines[1];
    const test::SvgLine& second = &first == &shapes.lines[0] ? shapes.lines[1] : shapes.lines[0];
    EXPECT_DOUBLE_EQ(QLineF(first.from, first.to).length(), 2 * kLinkSpan);
    EXPECT_DOUBLE_EQ(second.from.y() - first.from.y(), 2 * kRowPitch);
    EXPECT_DOUBLE_EQ(first.width, 2 * wiringLinkPen(LinkMark::Plain).widthF());

    QRectF drawn;
    for (const QPointF& dot : shapes.dots)
        drawn |= QRectF(dot, QSizeF(0.001, 0.001));
    EXPECT_TRUE(target.contains(drawn));
    EXPECT_NEAR(drawn.center().x(), target.center().x(), 0.01);
    EXPECT_NEAR(drawn.center().y(), target.center().y(), 0.01);
}

TEST(WiringPictureSvg, AnEmptyRecordSaysThereIsNothingToDraw)
{
    TempFolder folder;
    for (int pins : {0, 255}) {
        const WiringDiagram diagram = layoutDiagram(wiringMapOf(RecordBuilder().pins(pins).straight()));
        ASSERT_TRUE(saveWiringPicture(diagram, q(folder / "empty.svg")).saved);
        const SvgShapes shapes = test::readSvgShapes(q(folder / "empty.svg"));
        EXPECT_TRUE(shapes.lines.empty()) << pins;
        ASSERT_EQ(shapes.texts.size(), 1u) << pins;
        EXPECT_EQ(shapes.texts[0].text, QLatin1String(kNoWiringText));
        // Centred: as much room left of the text as the picture's width leaves right of its start.
        EXPECT_GT(shapes.texts[0].baseline.x(), 0.1 * shapes.viewBox.width());
        EXPECT_LT(shapes.texts[0].baseline.x(), 0.5 * shapes.viewBox.width());
    }
}

TEST(WiringPicturePdf, HoldsTheLabelsAndTheLegend)
{
    TempFolder folder;
    const std::string pdf = (folder / "checked.pdf").string();
    ASSERT_TRUE(saveWiringPicture(layoutDiagram(checkWiring(groupingCase(), WiringReference::straight())),
                                  QString::fromStdString(pdf))
                    .saved);
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    const std::string text = test::pdfPageText(pdf, 1);
    for (const char* word : {"A01", "A03", "AGD", "B01", "B03", "BGD", "matches", "missing", "extra"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

// The pixels along the level link A01-B01 are dark, the picture's corner is white.
void expectLinkDrawn(const QImage& image, const WiringDiagram& diagram, qreal scale)
{
    ASSERT_FALSE(image.isNull());
    const QTransform toPicture = wiringPictureTransform(diagram, QRectF(QPointF(), wiringPictureSize(diagram)));
    const DiagramSegment& link = diagram.segments.front();
    ASSERT_EQ(linkText(link.link), "A01-B01");
    for (double along : {0.2, 0.5, 0.8}) {
        const QPointF at = toPicture.map(QPointF(link.from.x + along * (link.to.x - link.from.x), link.from.y)) * scale;
        EXPECT_LT(qGray(image.pixel(at.toPoint())), 100) << along;
    }
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(WiringPicturePng, NaturalSizeAndTheLinkIsDrawn)
{
    TempFolder folder;
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(groupingCase()));
    ASSERT_TRUE(saveWiringPicture(diagram, q(folder / "grouping.PNG")).saved);
    const QImage image(q(folder / "grouping.PNG"), "PNG");
    EXPECT_EQ(QSizeF(image.size()), wiringPictureSize(diagram));
    expectLinkDrawn(image, diagram, 1);
}

TEST(WiringPicturePng, ClipboardImageAtTwiceTheDensity)
{
    const WiringDiagram diagram = layoutDiagram(wiringMapOf(groupingCase()));
    const QImage image = renderWiringImage(diagram, 2);
    EXPECT_EQ(QSizeF(image.size()), wiringPictureSize(diagram) * 2);
    EXPECT_EQ(image.devicePixelRatio(), 2);
    expectLinkDrawn(image, diagram, 2);
}

struct Refusal {
    const char* name;
    const char* file;    // in the temporary folder, which holds a regular file "notes"
    const char* error;   // "@" stands for the path
};

void PrintTo(const Refusal& r, std::ostream* out)
{
    *out << r.name;
}

class WiringPictureRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(WiringPictureRefusal, GivesTheErrorAndWritesNothing)
{
    TempFolder folder;
    test::writeBytes(folder / "notes", "keep");
    const QString path = q(folder / GetParam().file);
    const PictureOutcome outcome = saveWiringPicture(layoutDiagram(wiringMapOf(groupingCase())), path);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.error, QString::fromLatin1(GetParam().error).replace(QLatin1Char('@'), path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(test::readBytes(folder / "notes"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Paths, WiringPictureRefusal,
                         testing::Values(Refusal{"Bitmap", "wiring.bmp",
                                                 "Cannot save a picture as @: use a name ending in .png, .svg or .pdf"},
                                         Refusal{"NoSuffix", "wiring",
                                                 "Cannot save a picture as @: use a name ending in .png, .svg or .pdf"},
                                         Refusal{"SuffixNotLast", "wiring.svg.txt",
                                                 "Cannot save a picture as @: use a name ending in .png, .svg or .pdf"},
                                         Refusal{"MissingFolder", "missing/wiring.svg", "Cannot write @"},
                                         Refusal{"BelowARegularFile", "notes/wiring.png", "Cannot write @"},
                                         Refusal{"PdfBelowARegularFile", "notes/wiring.pdf", "Cannot write @"}),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}   // namespace
}   // namespace zepa
