// SPDX-License-Identifier: GPL-3.0-or-later
// The faces of the display lines: every character the lines show is in the face, how each is placed, which
// zone each character of a text goes to, the brackets' strokes, and on a rendered line the unlit cells and
// each character centred in its zone.
#include "digitzones.h"
#include "displayformat.h"
#include "displayline.h"
#include "lcdface.h"
#include "mainwindow.h"
#include "scriptedseams.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QSet>
#include <QTest>

#include <climits>

Q_DECLARE_METATYPE(GlyphPlacement)

namespace {

constexpr int kDesignWidth = 703;
constexpr int kLineHeight = 57;

QFont boldFace(const QString &family, int pixelSize = 54)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QFont segmentFace(int pixelSize = 54)
{
    return boldFace(QStringLiteral("DSEG14 Classic"), pixelSize);
}

QFont monospaceFace()
{
    return boldFace(QStringLiteral("DejaVu Sans Mono"));
}

// Every character the two lines can show: the formatting of frequencies and channels that use every digit,
// the empty channel, both number formats with and without zero suppression, and the 32-bit extremes, which
// the formatting takes as well.
QSet<QChar> lineCharacters()
{
    const int32_t frequencies[] = {0, 500000, 1234567, 7074000, 89012345, 99999999, -1, INT32_MAX, INT32_MIN};
    const int32_t channels[] = {0, 5, 12, 678, 999, -1, INT32_MAX, INT32_MIN};
    QSet<QChar> characters;
    const auto add = [&](const QByteArray &line) {
        for (const char c : line)
            characters.insert(QLatin1Char(c));
    };
    for (const bool zeroSuppression : {false, true}) {
        for (const bool usa : {false, true}) {
            for (const int32_t f : frequencies) {
                add(formatVfoLine(f, zeroSuppression, usa));
                for (const int32_t channel : channels)
                    add(formatMemoryLine(channel, f, zeroSuppression, usa));
            }
        }
    }
    return characters;
}

// The line drawn on a transparent image.
QImage rendering(DisplayLine &line)
{
    QImage image(line.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    line.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The columns from..to (exclusive) of an image that hold a pixel set in it, or one that differs from the
// other image.
QList<int> columnsWithInk(const QImage &image, int from, int to, const QImage &other = QImage())
{
    QList<int> columns;
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (other.isNull() ? qAlpha(image.pixel(x, y)) != 0 : image.pixel(x, y) != other.pixel(x, y)) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// The middle of the ink in those columns: halfway between the left edge of the first and the right edge
// of the last.
qreal inkCentre(const QList<int> &columns)
{
    return (columns.first() + columns.last() + 1) / 2.0;
}

QRectF unitedBounds(const QList<QPolygonF> &polygons)
{
    QRectF bounds;
    for (const QPolygonF &polygon : polygons)
        bounds = bounds.united(polygon.boundingRect());
    return bounds;
}

} // namespace

class TestLcdFace : public QObject {
    Q_OBJECT
private slots:
    void everyCharacterOfTheLinesIsInTheFace_data();
    void everyCharacterOfTheLinesIsInTheFace();
    void placement_data();
    void placement();
    void characterZones_data();
    void characterZones();
    void bracketStrokes_data();
    void bracketStrokes();
    void unlitCells_data();
    void unlitCells();
    void charactersAreCentredInTheirZones_data();
    void charactersAreCentredInTheirZones();
};

void TestLcdFace::everyCharacterOfTheLinesIsInTheFace_data()
{
    QTest::addColumn<QFont>("font");

    ScriptedSeams seams;
    MainWindow window(seams);
    QTest::newRow("the window's face") << window.vfoLine()->drawnFont();
    QTest::newRow("segment face") << segmentFace();
    QTest::newRow("monospace face") << monospaceFace();
}

void TestLcdFace::everyCharacterOfTheLinesIsInTheFace()
{
    QFETCH(QFont, font);

    QSet<QChar> characters = lineCharacters();
    // The derivation reaches the digits, the separators and the empty channel's brackets, which the line
    // draws itself where the face has none.
    for (const QChar c : QStringLiteral("0123456789FREQM:.,-[NOTDEF] "))
        QVERIFY2(characters.contains(c), qPrintable(QStringLiteral("'%1' is never shown").arg(c)));
    characters.remove(u'[');
    characters.remove(u']');
    // Only the face itself counts: nothing may come from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF metrics(font);
    for (const QChar c : characters) {
        QVERIFY2(metrics.inFontUcs4(c.unicode()),
                 qPrintable(QStringLiteral("'%1' is not in %2").arg(c).arg(QFontInfo(font).family())));
    }
}

void TestLcdFace::placement_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QChar>("character");
    QTest::addColumn<GlyphPlacement>("placement");

    const QFont segment = segmentFace();
    QTest::newRow("segment face: a digit on the cell") << segment << QChar(u'8') << GlyphPlacement::OnCell;
    QTest::newRow("segment face: a one on the cell, not moved to the middle")
        << segment << QChar(u'1') << GlyphPlacement::OnCell;
    QTest::newRow("segment face: a letter on the cell") << segment << QChar(u'F') << GlyphPlacement::OnCell;
    QTest::newRow("segment face: the comma's segment on the cell") << segment << QChar(u',') << GlyphPlacement::OnCell;
    QTest::newRow("segment face: the minus on the cell") << segment << QChar(u'-') << GlyphPlacement::OnCell;
    QTest::newRow("segment face: the point, without width, the cell's decimal point")
        << segment << QChar(u'.') << GlyphPlacement::DecimalPoint;
    QTest::newRow("segment face: the narrow colon centred by its ink")
        << segment << QChar(u':') << GlyphPlacement::InkCentred;
    QTest::newRow("segment face: the narrow blank draws nothing") << segment << QChar(u' ') << GlyphPlacement::None;
    QTest::newRow("segment face: the opening bracket drawn as strokes")
        << segment << QChar(u'[') << GlyphPlacement::OpeningBracket;
    QTest::newRow("segment face: the closing bracket drawn as strokes")
        << segment << QChar(u']') << GlyphPlacement::ClosingBracket;

    const QFont mono = monospaceFace();
    QTest::newRow("monospace face: a digit centred by its ink") << mono << QChar(u'1') << GlyphPlacement::InkCentred;
    QTest::newRow("monospace face: the point centred by its ink") << mono << QChar(u'.') << GlyphPlacement::InkCentred;
    QTest::newRow("monospace face: the blank draws nothing") << mono << QChar(u' ') << GlyphPlacement::None;
    QTest::newRow("monospace face: its own bracket") << mono << QChar(u'[') << GlyphPlacement::InkCentred;
}

void TestLcdFace::placement()
{
    QFETCH(QFont, font);
    QFETCH(QChar, character);
    QFETCH(GlyphPlacement, placement);

    const LcdFace face = lcdFace(font, QString(character));
    QCOMPARE(face.segmented, font.family() == kSegmentFaceFamily);
    QCOMPARE(face.placed(character).placement, placement);
}

void TestLcdFace::characterZones_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("zones");

    QList<int> line;
    for (int zone = 0; zone < kZonesPerLine; ++zone)
        line << zone;
    QTest::newRow("a line of 16: one character to a zone") << "FREQ: 14.074,000" << line;
    QTest::newRow("the start's line of 18: its outer blanks fall off")
        << " FREQ:            " << QList<int>{-1} + line + QList<int>{-1};
    QTest::newRow("a shorter text centred") << "ABCD" << QList<int>{6, 7, 8, 9};
    QTest::newRow("an odd length one zone left of the middle") << "ABC" << QList<int>{6, 7, 8};
    QTest::newRow("17 characters ending in a blank") << "FREQ: 100.000,00 " << line + QList<int>{-1};
    QTest::newRow("17 characters that do not fit are drawn whole") << "FREQ: 100.000,000" << QList<int>{};
    QTest::newRow("two lines are drawn whole") << "Prog\nStep" << QList<int>{};
}

void TestLcdFace::characterZones()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, zones);

    QCOMPARE(::characterZones(text), zones);
}

void TestLcdFace::bracketStrokes_data()
{
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("at the window's size") << 47;
    QTest::newRow("large") << 200;
}

void TestLcdFace::bracketStrokes()
{
    QFETCH(int, pixelSize);

    const LcdFace face = lcdFace(segmentFace(pixelSize), QStringLiteral("[]"));
    QVERIFY(face.segmented);
    // The thickness of the face's own segments: its middle segments' height.
    QPainterPath middle;
    middle.addText(0, 0, face.font, QStringLiteral("-"));
    QCOMPARE(face.stroke, middle.boundingRect().height());

    const QList<QPolygonF> opening = ::bracketStrokes(face, true);
    const QList<QPolygonF> closing = ::bracketStrokes(face, false);
    for (const QList<QPolygonF> &strokes : {opening, closing}) {
        // As high as the cell, narrower than it, centred on the origin.
        const QRectF bounds = unitedBounds(strokes);
        QCOMPARE(bounds.top(), face.cell.top());
        QCOMPARE(bounds.bottom(), face.cell.bottom());
        QVERIFY(bounds.width() < face.cell.width());
        QVERIFY(bounds.width() > face.cell.width() / 2);
        QVERIFY(qAbs(bounds.center().x()) < 1e-9);
        QVERIFY(qFuzzyCompare(face.placed(strokes == opening ? u'[' : u']').width, bounds.width()));
        // Separate segments with gaps between them, each a segment thick.
        QCOMPARE(strokes.size(), 4);
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            const QRectF box = strokes[i].boundingRect();
            QVERIFY(qFuzzyCompare(std::min(box.width(), box.height()), face.stroke));
            for (qsizetype j = i + 1; j < strokes.size(); ++j) {
                QPainterPath a, b;
                a.addPolygon(strokes[i]);
                b.addPolygon(strokes[j]);
                QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("strokes %1 and %2 touch").arg(i).arg(j)));
            }
        }
    }
    // The opening bracket: an upright along its left side, and strokes along the top and the bottom that reach
    // to its right side; the closing bracket is its mirror image.
    const QRectF bounds = unitedBounds(opening);
    int uprights = 0, levels = 0;
    for (const QPolygonF &stroke : opening) {
        const QRectF box = stroke.boundingRect();
        if (box.height() > box.width()) {
            ++uprights;
            QCOMPARE(box.left(), bounds.left());
            QVERIFY(box.height() > face.cell.height() / 3);
        } else {
            ++levels;
            QCOMPARE(box.right(), bounds.right());
            QVERIFY(box.top() == bounds.top() || box.bottom() == bounds.bottom());
        }
    }
    QCOMPARE(uprights, 2);
    QCOMPARE(levels, 2);
    for (qsizetype i = 0; i < opening.size(); ++i) {
        QPolygonF mirrored;
        for (const QPointF &point : opening[i])
            mirrored << QPointF(-point.x(), point.y());
        QCOMPARE(closing[i], mirrored);
    }
}

void TestLcdFace::unlitCells_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("unlit");

    QTest::newRow("segment face: a cell in every zone") << segmentFace() << true;
    QTest::newRow("monospace face: nothing behind") << monospaceFace() << false;
}

void TestLcdFace::unlitCells()
{
    QFETCH(QFont, font);
    QFETCH(bool, unlit);

    DisplayLine line;
    line.setFont(font);
    line.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    line.setFontColor(QColor(0xFF, 0x00, 0x00));
    line.resize(kDesignWidth, kLineHeight);
    line.setText(QString(kZonesPerLine, QLatin1Char(' ')));
    const QImage blank = rendering(line);
    const int w = kDesignWidth / kZonesPerLine;
    int strongest = 0;
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            strongest = std::max(strongest, qAlpha(blank.pixel(x, y)));
    if (!unlit) {
        QCOMPARE(strongest, 0);
        return;
    }
    // Faint: about 15 % of the line's colour.
    QVERIFY2(qAbs(strongest - qRound(0.15 * 255)) <= 2, qPrintable(QStringLiteral("alpha %1").arg(strongest)));
    // Each zone's cell, all segments and the decimal point, centred in the zone.
    const LcdFace face = lcdFace(line.drawnFont(), QString());
    for (int zone = 0; zone < kZonesPerLine; ++zone) {
        const QList<int> columns = columnsWithInk(blank, zone * w, (zone + 1) * w);
        QVERIFY2(!columns.isEmpty(), qPrintable(QStringLiteral("zone %1 has no cell").arg(zone)));
        QVERIFY(qAbs(columns.size() - face.cellBounds().width()) <= 2);
        QVERIFY2(qAbs(inkCentre(columns) - (zone * w + w / 2.0)) <= 1,
                 qPrintable(QStringLiteral("zone %1's cell centred at %2").arg(zone).arg(inkCentre(columns))));
    }
}

void TestLcdFace::charactersAreCentredInTheirZones_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");

    for (const auto &[name, font] : {std::pair{"segment face", segmentFace()}, {"monospace face", monospaceFace()}}) {
        for (const char *text : {"FREQ: 12.345,678", "M901:  [NOT DEF]", "M  6: 98,765.000"})
            QTest::addRow("%s: %s", name, text) << font << QString::fromLatin1(text);
    }
}

void TestLcdFace::charactersAreCentredInTheirZones()
{
    QFETCH(QFont, font);
    QFETCH(QString, text);

    DisplayLine line;
    line.setFont(font);
    line.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    line.setFontColor(QColor(0xFF, 0x00, 0x00));
    line.resize(kDesignWidth, kLineHeight);
    // A character's ink is what differs from the same line blank, drawn in the same size.
    line.setText(QString(kZonesPerLine, QLatin1Char(' ')));
    const QImage blank = rendering(line);
    const QFont blankFont = line.drawnFont();
    line.setText(text);
    const QImage drawn = rendering(line);
    QCOMPARE(line.drawnFont(), blankFont);
    const LcdFace face = lcdFace(line.drawnFont(), text);
    const int w = kDesignWidth / kZonesPerLine;

    for (int zone = 0; zone < kZonesPerLine; ++zone) {
        const QChar c = text[zone];
        const QString where = QStringLiteral("'%1' in zone %2").arg(c).arg(zone);
        const QList<int> columns = columnsWithInk(drawn, zone * w, (zone + 1) * w, blank);
        const GlyphPlacement placement = face.placed(c).placement;
        if (placement == GlyphPlacement::None) {
            QVERIFY2(columns.isEmpty(), qPrintable(where));
            continue;
        }
        QVERIFY2(!columns.isEmpty(), qPrintable(where + " has no ink"));
        if (placement == GlyphPlacement::OnCell || placement == GlyphPlacement::DecimalPoint) {
            // On the cell: every lit pixel lies on an unlit segment, and the cell is centred (unlitCells). A
            // pixel an edge grazes so lightly that the faint cell shows nothing there is no pixel off the cell.
            constexpr int kGrazed = 8;
            for (int x : columns) {
                for (int y = 0; y < drawn.height(); ++y) {
                    if (drawn.pixel(x, y) != blank.pixel(x, y) && qAlpha(drawn.pixel(x, y)) >= kGrazed) {
                        QVERIFY2(qAlpha(blank.pixel(x, y)) != 0,
                                 qPrintable(where + QStringLiteral(" lit off its cell at %1,%2").arg(x).arg(y)));
                    }
                }
            }
        } else {
            const qreal centre = inkCentre(columns);
            QVERIFY2(qAbs(centre - (zone * w + w / 2.0)) <= 1,
                     qPrintable(where + QStringLiteral(" centred at %1").arg(centre)));
        }
        // The strongest pixels are the line's colour itself.
        bool full = false;
        for (int x : columns)
            for (int y = 0; y < drawn.height() && !full; ++y)
                full = drawn.pixel(x, y) == qRgb(0xFF, 0x00, 0x00);
        QVERIFY2(full, qPrintable(where + " is not in the line's colour"));
    }
}

QTEST_MAIN(TestLcdFace)
#include "tst_lcdface.moc"
