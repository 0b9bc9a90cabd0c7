// SPDX-License-Identifier: GPL-3.0-or-later
#include "displayline.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The width a piece of text needs when it is centred by its advance, as the painter centres it: twice the
// larger of its half advance and the reach of its ink to either side of the centre.
qreal centredWidth(const QFontMetricsF &fm, const QString &text)
{
    const qreal half = fm.horizontalAdvance(text) / 2;
    const QRectF ink = fm.boundingRect(text);
    return 2 * std::max({half, half - ink.left(), ink.right() - half});
}

// The width the text needs in the font: the widest character when each has a zone of its own, else the
// widest line.
qreal neededWidth(const QFontMetricsF &fm, const QString &text, bool perCharacter)
{
    qreal widest = 0;
    if (perCharacter) {
        for (const QChar c : text)
            widest = std::max(widest, centredWidth(fm, QString(c)));
    } else {
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, centredWidth(fm, line));
    }
    return widest;
}

// The height the text needs down to its last baseline: below it only descenders may be cut.
qreal neededHeight(const QFontMetricsF &fm, const QString &text)
{
    return text.count(QLatin1Char('\n')) * fm.lineSpacing() + fm.ascent();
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
    const QString t = text();
    const int zone = width() / kZones;
    const bool perCharacter = t.size() == kZones && zone > 0;
    // A character must stay clear of both borders of its zone: the borders belong to no zone.
    const qreal room = perCharacter ? zone - 2 : width();
    QFont f = font();
    if (room <= 0 || height() <= 0)
        return f;
    const auto scale = [&](const QFont &font) {
        const QFontMetricsF fm(font);
        return std::min(room / neededWidth(fm, t, perCharacter), height() / neededHeight(fm, t));
    };
    const qreal fits = scale(f);
    if (fits >= 1)
        return f;
    // Scale down in proportion, then step down where hinting keeps a glyph larger than the proportion says.
    int size = std::max(1, int(QFontInfo(f).pixelSize() * fits));
    f.setPixelSize(size);
    while (size > 1 && scale(f) < 1)
        f.setPixelSize(--size);
    return f;
}

void DisplayLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(drawnFont());
    p.setPen(isEnabled() ? m_color : palette().color(QPalette::Disabled, QPalette::WindowText));
    const QString t = text();
    const int w = width() / kZones;
    if (t.size() != kZones || w <= 0) {
        p.drawText(rect(), int(alignment()), t);
        return;
    }
    // The zones start at x 0, as the tuning handlers count them; each character is centred in its own.
    const int flags = int(alignment() & Qt::AlignVertical_Mask) | Qt::AlignHCenter;
    for (int i = 0; i < kZones; ++i)
        p.drawText(QRect(i * w, 0, w, height()), flags, QString(t[i]));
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
    m_wheelRemainder += event->angleDelta().y();
    bool handled = false;
    const int x = int(event->position().x());
    while (m_wheelRemainder >= 120 || m_wheelRemainder <= -120) {
        const bool up = m_wheelRemainder > 0;
        m_wheelRemainder += up ? -120 : 120;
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
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!arrow || !plain || !underMouse())
        return QLabel::keyPressEvent(event);
    bool handled = false;
    emit wheelNotch(m_pointerX, event->key() == Qt::Key_Up, &handled);
    event->setAccepted(handled);
}
