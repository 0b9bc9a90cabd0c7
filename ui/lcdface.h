// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the display lines place their characters in a face: which zone each character goes to, how it is
// placed there, the faint unlit segments of a segment face and the brackets the line draws itself. Fonts
// and metrics only, no widget: DisplayLine (ui/displayline.cpp) paints what these functions say.

#include <QChar>
#include <QFont>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

// The segment-display face the lines use where "Digital dream Fat" is not installed (Debian's fonts-dseg).
inline constexpr QLatin1StringView kSegmentFaceFamily("DSEG14 Classic");
// A segment face's character that lights every segment of its cell, and its decimal point.
inline constexpr QChar kAllSegments(u'~');
inline constexpr QChar kDecimalPoint(u'.');
// How strongly the unlit segments show: a share of the line's colour.
inline constexpr qreal kUnlitOpacity = 0.15;

// How one character is drawn in its zone.
enum class GlyphPlacement {
    // Nothing to draw: a blank.
    None,
    // On the zone's segment cell, so that its segments light the unlit ones behind it.
    OnCell,
    // The zone's segment cell's decimal point: the face's "." has no width of its own.
    DecimalPoint,
    // Centred in the zone by its own ink.
    InkCentred,
    // Strokes the line draws itself: the face has no bracket.
    OpeningBracket,
    ClosingBracket,
};

// One character as the face places it in a zone.
struct PlacedGlyph {
    GlyphPlacement placement = GlyphPlacement::None;
    // Where its origin on the baseline goes, from the zone's centre (the line rounds it to a whole pixel, as
    // a hinted glyph is drawn).
    qreal origin = 0;
    // The width its ink (or its cell's) takes in the zone.
    qreal width = 0;
};

// What a face is to the lines: a segment face draws its characters on cells of unlit segments, any other
// face centres each character by its ink. Positions are relative to a character's origin on the baseline.
struct LcdFace {
    QFont font;
    bool segmented = false;
    // The ink of the all-segments character ("~") in a segment face, of "8" in any other: the cell the
    // line's own strokes fill.
    QRectF cell;
    // A segment face's decimal point: its ink, and where it stands from its cell's origin (the cell's
    // advance).
    QRectF point;
    qreal pointOffset = 0;
    // How thick the face's strokes are: a segment's thickness in a segment face.
    qreal stroke = 0;
    // The characters the face was made for, placed; a segment face's "~" and "." always among them.
    QHash<QChar, PlacedGlyph> glyphs;

    // The ink a segment cell takes, decimal point included.
    QRectF cellBounds() const { return segmented ? cell.united(point.translated(pointOffset, 0)) : cell; }
    // How a character the face was made for is placed; any other is placed as a blank.
    PlacedGlyph placed(QChar c) const { return glyphs.value(c); }
};

// The face a font draws in, with its placement of each of the characters. A segment face has font merging
// off, so that no character comes from another font.
LcdFace lcdFace(const QFont &font, const QString &characters);

// The ink of one character in a font, relative to its origin on the baseline, on whole pixels where the font
// engine hints; empty for a blank.
QRectF glyphInk(const QFont &font, QChar c);

// The zone of each character of a one-line text: a 16-character text has one character in each zone; a
// shorter or longer one is centred on the zones, one character to a zone, and -1 marks a blank that falls
// outside the line. Empty when the text has more than one line or a character other than a blank would
// fall outside the line: such a text is drawn whole.
QList<int> characterZones(const QString &text);

// The segments of a bracket the line draws itself, as polygons: an upright stroke of two segments on the
// outer side and a stroke along the top and the bottom towards the inside, cut at the corners and meeting
// in points at the middle as a display's segments do, a gap apart. The bracket is about two thirds of a
// cell wide and as high as the cell, and centred on x 0; y is as in the face, from the baseline.
QList<QPolygonF> bracketStrokes(const LcdFace &face, bool opening);
