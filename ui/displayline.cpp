// SPDX-License-Identifier: GPL-3.0-or-later
#include "displayline.h"

#include "digitzones.h"
#include "lcdface.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A line tuned from the keyboard draws a focus frame this many pixels wide inside its border, and the digit
// cursor in a band this high along its bottom.
constexpr int kFrameWidth = 2;
constexpr int kCursorBand = 7;
constexpr int kCursorHeight = 3;

// The width a piece of text needs when it is centred by its advance, as the painter centres it: twice the
// larger of its half advance and the reach of its ink to either side of the centre.
qreal centredWidth(const QFontMetricsF &fm, const QString &text)
{
    const qreal half = fm.horizontalAdvance(text) / 2;
    const QRectF ink = fm.boundingRect(text);
    return 2 * std::max({half, half - ink.left(), ink.right() - half});
}

// The width the text needs in the face: the widest character when each has a zone of its own (and a
// segment face's cell, which every zone shows), else the widest line.
qreal neededWidth(const LcdFace &face, const QString &text, const QList<int> &zones)
{
    qreal widest = 0;
    if (zones.isEmpty()) {
        const QFontMetricsF fm(face.font);
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, centredWidth(fm, line));
        return widest;
    }
    if (face.segmented)
        widest = face.cellBounds().width();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (zones[i] >= 0)
            widest = std::max(widest, face.placed(text[i]).width);
    }
    return widest;
}

// The height the text needs down to its last baseline: below it only descenders may be cut.
qreal neededHeight(const QFontMetricsF &fm, const QString &text)
{
    return text.count(QLatin1Char('\n')) * fm.lineSpacing() + fm.ascent();
}

// Where the baseline of a one-line text goes in a line of the given height, as the painter puts it, moved
// where needed so that the face's cell stays within the room between the focus frame and the cursor.
qreal baselineFor(Qt::Alignment alignment, int height, const LcdFace &face, const QRectF &inkRoom)
{
    const QFontMetricsF fm(face.font);
    qreal baseline = fm.ascent();
    if (alignment & Qt::AlignBottom)
        baseline = height - fm.descent();
    else if (alignment & Qt::AlignVCenter)
        baseline = (height - fm.height()) / 2 + fm.ascent();
    return std::clamp(baseline, inkRoom.top() - face.cell.top(),
                      std::max(inkRoom.top() - face.cell.top(), inkRoom.bottom() - face.cell.bottom()));
}

// The glass of a segment display: every zone's cell, its segments unlit.
void drawUnlitCells(QPainter &p, const LcdFace &face, int zoneWidth, qreal baseline, const QColor &colour)
{
    QColor unlit = colour;
    unlit.setAlphaF(colour.alphaF() * kUnlitOpacity);
    p.setPen(unlit);
    for (int zone = 0; zone < kZonesPerLine; ++zone) {
        const qreal centre = zone * zoneWidth + zoneWidth / 2.0;
        for (const QChar c : {kAllSegments, kDecimalPoint})
            p.drawText(QPointF(std::round(centre + face.placed(c).origin), baseline), QString(c));
    }
}

// One character in the zone centred on x centre, as the face places it. Origins go on whole pixels, where
// a hinted glyph is drawn in any case, so that the glyph's box stays where the fitting measured it.
void drawCharacter(QPainter &p, const LcdFace &face, QChar c, qreal centre, qreal baseline, const QColor &colour)
{
    const PlacedGlyph glyph = face.placed(c);
    const QPointF origin(std::round(centre + glyph.origin), baseline);
    switch (glyph.placement) {
    case GlyphPlacement::None:
        break;
    case GlyphPlacement::OpeningBracket:
    case GlyphPlacement::ClosingBracket:
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.translate(origin);
        for (const QPolygonF &stroke : bracketStrokes(face, glyph.placement == GlyphPlacement::OpeningBracket))
            p.drawPolygon(stroke);
        p.restore();
        break;
    case GlyphPlacement::OnCell:
    case GlyphPlacement::DecimalPoint:
    case GlyphPlacement::InkCentred:
        p.setPen(colour);
        p.drawText(origin, QString(c));
        break;
    }
}

} // namespace

DisplayLine::DisplayLine(QWidget *parent) : QLabel(parent), m_color(Qt::red)
{
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
}

void DisplayLine::setFontColor(const QColor &color)
{
    // The poll sets the colours every 300 ms; only a change is worth a repaint of the big digits.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QFont DisplayLine::drawnFont() const
{
    return drawnFace().font;
}

const LcdFace &DisplayLine::drawnFace() const
{
    const QString t = text();
    const bool framed = !m_cursorZones.isEmpty();
    if (m_drawn && m_drawn->font == font() && m_drawn->text == t && m_drawn->size == size() &&
        m_drawn->framed == framed)
        return m_drawn->face;
    m_drawn = DrawnFace{font(), t, size(), framed, fittedFace(t)};
    return m_drawn->face;
}

LcdFace DisplayLine::fittedFace(const QString &t) const
{
    const int zone = width() / kZonesPerLine;
    const QList<int> zones = zone > 0 ? characterZones(t) : QList<int>();
    // A character must stay clear of both borders of its zone: the borders belong to no zone.
    const qreal room = zones.isEmpty() ? width() : zone - 2;
    LcdFace face = lcdFace(font(), t);
    if (room <= 0 || height() <= 0)
        return face;
    // A segment face's cell reaches from the top of the line to the baseline: it must leave the focus frame
    // and the digit cursor their room.
    const qreal inkHeight = inkRoom().height();
    const auto scale = [&](const LcdFace &at) {
        const qreal byHeight = std::min(height() / neededHeight(QFontMetricsF(at.font), t),
                                        zones.isEmpty() ? 1.0 : inkHeight / at.cell.height());
        return std::min(room / neededWidth(at, t, zones), byHeight);
    };
    const qreal fits = scale(face);
    if (fits >= 1)
        return face;
    // Scale down in proportion, then step down where hinting keeps a glyph larger than the proportion says.
    QFont f = font();
    int size = std::max(1, int(QFontInfo(f).pixelSize() * fits));
    f.setPixelSize(size);
    face = lcdFace(f, t);
    while (size > 1 && scale(face) < 1) {
        f.setPixelSize(--size);
        face = lcdFace(f, t);
    }
    return face;
}

QRectF DisplayLine::inkRoom() const
{
    // Inside the frame with a pixel to spare, and above the cursor.
    if (m_cursorZones.isEmpty())
        return rect();
    return QRectF(rect()).adjusted(0, kFrameWidth + 1, 0, -kCursorBand);
}

void DisplayLine::setCursorZones(const QList<int> &zones, int startZone)
{
    m_cursorZones = zones;
    m_cursor = std::max<qsizetype>(0, zones.indexOf(startZone));
    setFocusPolicy(zones.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    update();
}

int DisplayLine::cursorZone() const
{
    return m_cursorZones.isEmpty() ? -1 : m_cursorZones[m_cursor];
}

void DisplayLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const LcdFace &face = drawnFace();
    p.setFont(face.font);
    const QColor colour = isEnabled() ? m_color : palette().color(QPalette::Disabled, QPalette::WindowText);
    const QString t = text();
    const int w = width() / kZonesPerLine;
    const QList<int> zones = w > 0 ? characterZones(t) : QList<int>();
    const qreal baseline = baselineFor(alignment(), height(), face, inkRoom());
    if (face.segmented && w > 0)
        drawUnlitCells(p, face, w, baseline, colour);
    if (zones.isEmpty()) {
        p.setPen(colour);
        p.drawText(rect(), int(alignment()), t);
    } else {
        // The zones start at x 0, as the tuning handlers count them.
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (zones[i] >= 0)
                drawCharacter(p, face, t[i], zones[i] * w + w / 2.0, baseline, colour);
        }
    }
    if (hasFocus() && !m_cursorZones.isEmpty()) {
        // The focus frame and the digit cursor, in the highlight colour so that they show on any theme.
        const QColor mark = palette().color(QPalette::Highlight);
        p.setPen(QPen(mark, kFrameWidth));
        p.setBrush(Qt::NoBrush);
        const qreal inset = kFrameWidth / 2.0;
        p.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        if (w > 4)
            p.fillRect(cursorZone() * w + 2, height() - kCursorBand, w - 4, kCursorHeight, mark);
    }
}

void DisplayLine::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void DisplayLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mouseReleaseEvent(event);
    const bool wasDouble = m_doubleClickPending;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_doubleClickPending = false;
    if (!wasDouble && wasPressed && rect().contains(event->position().toPoint()))
        emit clicked(int(event->position().x()));
}

void DisplayLine::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mouseDoubleClickEvent(event);
    m_pressed = false;
    m_doubleClickPending = true;
    emit doubleClicked(int(event->position().x()));
}

void DisplayLine::mouseMoveEvent(QMouseEvent *event)
{
    m_pointerX = int(event->position().x());
    if (event->buttons() == Qt::NoButton)
        emit pointerMoved(int(event->position().x()));
    QLabel::mouseMoveEvent(event);
}

void DisplayLine::wheelEvent(QWheelEvent *event)
{
    // High-resolution wheels deliver fractions of a notch; only whole notches (120 units) tune.
    constexpr int notch = QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder += event->angleDelta().y();
    bool handled = false;
    const int x = int(event->position().x());
    while (m_wheelRemainder >= notch || m_wheelRemainder <= -notch) {
        const bool up = m_wheelRemainder > 0;
        m_wheelRemainder += up ? -notch : notch;
        bool notchHandled = false;
        emit wheelNotch(x, up, &notchHandled);
        handled = handled || notchHandled;
    }
    event->setAccepted(handled);
}

void DisplayLine::enterEvent(QEnterEvent *event)
{
    m_pointerX = int(event->position().x());
    // The arrow keys tune the line under the pointer, so the keyboard follows the pointer.
    setFocus(Qt::MouseFocusReason);
    QLabel::enterEvent(event);
}

void DisplayLine::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain)
        return QLabel::keyPressEvent(event);
    bool handled = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The pointer's digit first, as for a wheel; else the cursor's.
        if (underMouse())
            emit wheelNotch(m_pointerX, key == Qt::Key_Up, &handled);
        else if (!m_cursorZones.isEmpty())
            emit cursorNotch(cursorZone(), key == Qt::Key_Up, &handled);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        handled = moveCursor(key);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!m_cursorZones.isEmpty())
            emit pageNotch(key == Qt::Key_PageUp, &handled);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_cursorZones.isEmpty()) {
            emit activated();
            handled = true;
        }
        break;
    default:
        if (key >= Qt::Key_0 && key <= Qt::Key_9 && !m_cursorZones.isEmpty() &&
            isSignalConnected(QMetaMethod::fromSignal(&DisplayLine::digitTyped))) {
            emit digitTyped(QString(QChar(u'0' + (key - Qt::Key_0))));
            handled = true;
        }
        break;
    }
    if (!handled)
        return QLabel::keyPressEvent(event);
    event->accept();
}

bool DisplayLine::moveCursor(int key)
{
    if (m_cursorZones.isEmpty())
        return false;
    const qsizetype last = m_cursorZones.size() - 1;
    const qsizetype before = m_cursor;
    if (key == Qt::Key_Left)
        m_cursor = std::max<qsizetype>(0, m_cursor - 1);
    else if (key == Qt::Key_Right)
        m_cursor = std::min(last, m_cursor + 1);
    else
        m_cursor = key == Qt::Key_Home ? 0 : last;
    if (m_cursor != before) {
        update();
        emit cursorMoved(cursorZone());
    }
    // At either end the key is used all the same: it must not move the focus or reach the window.
    return true;
}

void DisplayLine::focusInEvent(QFocusEvent *event)
{
    update();
    QLabel::focusInEvent(event);
}

void DisplayLine::focusOutEvent(QFocusEvent *event)
{
    update();
    QLabel::focusOutEvent(event);
}
