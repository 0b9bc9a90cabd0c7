// SPDX-License-Identifier: GPL-3.0-or-later
#include "lcdface.h"

#include "digitzones.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>

namespace {

// A bracket the line draws itself is this share of its cell wide: about a bracket's share of a digit's
// width in a book face.
constexpr qreal kBracketWidthShare = 0.65;
// Without a segment to measure, a stroke is this share of the cell's width: a segment face's bold weight.
constexpr qreal kStrokeWidthShare = 0.2;
// The gap between two segments that meet, as a share of their thickness, as in the segment faces.
constexpr qreal kSegmentGapShare = 0.2;

bool inFace(const QFont &font, QChar c)
{
    QFont strict(font);
    strict.setStyleStrategy(QFont::NoFontMerging);
    return QFontMetricsF(strict).inFontUcs4(c.unicode());
}

bool isBracket(QChar c)
{
    return c == u'[' || c == u']';
}

// How the face places a character, from the face's metrics.
GlyphPlacement placementOf(const LcdFace &face, QChar c, const QRectF &ink)
{
    if (isBracket(c) && !inFace(face.font, c))
        return c == u'[' ? GlyphPlacement::OpeningBracket : GlyphPlacement::ClosingBracket;
    if (!ink.isValid())
        return GlyphPlacement::None;
    if (!face.segmented)
        return GlyphPlacement::InkCentred;
    const qreal advance = QFontMetricsF(face.font).horizontalAdvance(c);
    if (qFuzzyIsNull(advance))
        return GlyphPlacement::DecimalPoint;
    // The cell's own characters are as wide as it; the narrow ones (":") stand between cells in the face's
    // own setting and have no place on a cell.
    if (qFuzzyCompare(advance, face.pointOffset))
        return GlyphPlacement::OnCell;
    return GlyphPlacement::InkCentred;
}

PlacedGlyph placedGlyph(const LcdFace &face, QChar c)
{
    const QRectF ink = glyphInk(face.font, c);
    const QRectF cell = face.cellBounds();
    // A cell's characters are centred as the cell is, so that their segments fall on its unlit ones.
    const qreal cellOrigin = -cell.center().x();
    PlacedGlyph glyph;
    glyph.placement = placementOf(face, c, ink);
    switch (glyph.placement) {
    case GlyphPlacement::None:
        break;
    case GlyphPlacement::OnCell:
        glyph.origin = cellOrigin;
        glyph.width = cell.width();
        break;
    case GlyphPlacement::DecimalPoint:
        glyph.origin = cellOrigin + face.pointOffset;
        glyph.width = cell.width();
        break;
    case GlyphPlacement::InkCentred:
        glyph.origin = -ink.center().x();
        glyph.width = ink.width();
        break;
    case GlyphPlacement::OpeningBracket:
    case GlyphPlacement::ClosingBracket:
        // The strokes are centred on their origin.
        glyph.width = face.cell.width() * kBracketWidthShare;
        break;
    }
    return glyph;
}

} // namespace

QRectF glyphInk(const QFont &font, QChar c)
{
    // The font engine's box, not the outline's: it holds every pixel the glyph covers, on whole pixels,
    // also where hinting moves the glyph's edges.
    const QRectF ink = QFontMetricsF(font).boundingRect(c);
    return ink.isEmpty() ? QRectF() : ink;
}

LcdFace lcdFace(const QFont &font, const QString &characters)
{
    LcdFace face;
    face.font = font;
    face.segmented =
        QFontInfo(font).family() == kSegmentFaceFamily && inFace(font, kAllSegments) && inFace(font, kDecimalPoint);
    if (face.segmented) {
        // Every character the lines show is in the face; anything else must not come from another font.
        face.font.setStyleStrategy(QFont::NoFontMerging);
        // A lit character must cover exactly the unlit segments behind it: hinting fits each glyph to the
        // pixels on its own and would move the same segment's edges differently in each.
        face.font.setHintingPreference(QFont::PreferNoHinting);
        face.cell = glyphInk(face.font, kAllSegments);
        face.point = glyphInk(face.font, kDecimalPoint);
        face.pointOffset = QFontMetricsF(face.font).horizontalAdvance(kAllSegments);
        // The middle segments alone make "-": their outline's height is a segment's thickness, in this weight.
        QPainterPath middle;
        if (inFace(face.font, u'-'))
            middle.addText(0, 0, face.font, QStringLiteral("-"));
        face.stroke = middle.isEmpty() ? face.cell.width() * kStrokeWidthShare : middle.boundingRect().height();
        for (const QChar c : {kAllSegments, kDecimalPoint})
            face.glyphs.insert(c, placedGlyph(face, c));
    } else {
        face.cell = glyphInk(face.font, u'8');
        face.stroke = face.cell.width() * kStrokeWidthShare;
    }
    for (const QChar c : characters) {
        if (!face.glyphs.contains(c))
            face.glyphs.insert(c, placedGlyph(face, c));
    }
    return face;
}

QList<int> characterZones(const QString &text)
{
    if (text.contains(QLatin1Char('\n')))
        return {};
    // Centred as a text in a face whose characters are a zone wide would be, but whole zones apart: a
    // shorter or longer text keeps its characters on the zones.
    const qsizetype first = (kZonesPerLine - text.size()) / 2;
    QList<int> zones;
    zones.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype zone = first + i;
        if (zone >= 0 && zone < kZonesPerLine) {
            zones << int(zone);
        } else if (text[i] == QLatin1Char(' ')) {
            zones << -1;
        } else {
            return {};
        }
    }
    return zones;
}

QList<QPolygonF> bracketStrokes(const LcdFace &face, bool opening)
{
    const qreal t = face.stroke;
    const qreal gap = t * kSegmentGapShare;
    const qreal half = face.cell.width() * kBracketWidthShare / 2;
    const qreal top = face.cell.top(), bottom = face.cell.bottom(), middle = face.cell.center().y();
    // Drawn as the opening bracket, then mirrored for the closing one. Where two segments meet at a corner
    // they are cut along its diagonal, a gap apart; the two halves of the upright meet in points at the
    // middle, as a display's segments do; the free ends are square.
    const qreal left = -half, inner = left + t;
    const QList<QPolygonF> opened{
        QPolygonF({{left + gap, top}, {half, top}, {half, top + t}, {inner + gap, top + t}}),
        QPolygonF({{left, top + gap},
                   {inner, top + t + gap},
                   {inner, middle - gap / 2 - t / 2},
                   {left + t / 2, middle - gap / 2},
                   {left, middle - gap / 2 - t / 2}}),
        QPolygonF({{left, middle + gap / 2 + t / 2},
                   {left + t / 2, middle + gap / 2},
                   {inner, middle + gap / 2 + t / 2},
                   {inner, bottom - t - gap},
                   {left, bottom - gap}}),
        QPolygonF({{left + gap, bottom}, {half, bottom}, {half, bottom - t}, {inner + gap, bottom - t}}),
    };
    if (opening)
        return opened;
    QList<QPolygonF> closed;
    for (const QPolygonF &stroke : opened) {
        QPolygonF mirrored;
        for (const QPointF &point : stroke)
            mirrored << QPointF(-point.x(), point.y());
        closed << mirrored;
    }
    return closed;
}
