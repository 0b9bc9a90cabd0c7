/*
 * Draws a text one character per zone and turns mouse and wheel events into signals with the
 * pointer's x inside the label. Press, double click and release share two flags, by which the
 * release decides whether it ends a click. The wheel handler carries a remainder from one event to
 * the next.
 */
#include "lcdlabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

LcdLabel::LcdLabel(QWidget *parent) : QLabel(parent), m_color(Qt::red)
{
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent() drops
    // those.
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
}

void LcdLabel::setFontColor(const QColor &color)
{
    m_color = color;
    update();
}

void LcdLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(isEnabled() ? m_color : palette().color(QPalette::Disabled, QPalette::WindowText));
    const QString t = text();
    // Rounded down: 703 pixels give zones of 43, 688 in all, and 15 stay free at the right.
    const int w = width() / kZones;
    if (t.size() != kZones || w <= 0) {
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, t);
        return;
    }
    // Centre the 16 zones as a block like the text would be centred; the zones themselves start at x 0,
    // so each character is drawn inside its zone.
    for (int i = 0; i < kZones; ++i)
        p.drawText(QRect(i * w, 0, w, height()), Qt::AlignHCenter | Qt::AlignTop, QString(t[i]));
}

void LcdLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void LcdLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mouseReleaseEvent(event);
    // Qt sends press, release, double click, release; the pending flag marks that last release, so
    // one double click emits clicked() once, before doubleClicked().
    const bool wasDouble = m_doubleClickPending;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_doubleClickPending = false;
    if (!wasDouble && wasPressed && rect().contains(event->position().toPoint()))
        emit clicked(int(event->position().x()));
}

void LcdLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mouseDoubleClickEvent(event);
    m_pressed = false;
    m_doubleClickPending = true;
    emit doubleClicked(int(event->position().x()));
}

void LcdLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        emit pointerMoved(int(event->position().x()));
    QLabel::mouseMoveEvent(event);
}

void LcdLabel::wheelEvent(QWheelEvent *event)
{
    // High-resolution wheels deliver fractions of a notch; only whole notches (120 units) tune.
    m_wheelRemainder += event->angleDelta().y();
    bool handled = false;
    const int x = int(event->position().x());
    // A remainder of 250 sends two notches up and keeps 10 for the next event.
    while (m_wheelRemainder >= 120 || m_wheelRemainder <= -120) {
        const bool up = m_wheelRemainder > 0;
        m_wheelRemainder += up ? -120 : 120;
        bool notchHandled = false;
        emit wheelNotch(x, up, &notchHandled);
        handled = handled || notchHandled;
    }
    event->setAccepted(handled);
}
