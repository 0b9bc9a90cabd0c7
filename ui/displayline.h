// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lcdface.h"

#include <QColor>
#include <QLabel>

#include <optional>

// A display line of the main window. It delivers the events the tuning handlers need: a click (on release),
// a double click (the second press; its release is no click), pointer moves without a button held, and one
// wheel event per notch with the pointer's x relative to the label and a handled flag. Its width is sixteen
// zones, and a 16-character text has one character in each zone (a shorter or longer one is centred on the
// zones, ui/lcdface.h), so that the character under the pointer is the one whose tuning zone the pointer is
// in, at any width and with any font. Each character is centred in its zone by its ink; in the segment face
// every zone shows a cell of faintly drawn unlit segments, centred by its ink, the characters light them,
// and the brackets the face lacks are the line's own strokes. The label's font is made smaller where a character would
// not fit its zone or the line's height.
//
// For operators without a wheel, the Up and Down arrow keys pressed while the pointer is over the label
// are wheel notches at the pointer's position: the label takes the keyboard focus when the pointer enters.
//
// A line with cursor zones is tuned from the keyboard alone: it takes the focus by Tab, draws a focus frame
// and a digit cursor under the chosen zone; Left/Right and Home/End move the cursor over those zones (no
// wrap), Up/Down tune the cursor's zone (unless the pointer is over the line), Page Up/Down are the
// step's notches, Space and Enter are a click, and a typed digit is passed on.
class DisplayLine : public QLabel {
    Q_OBJECT
public:
    explicit DisplayLine(QWidget *parent = nullptr);

    void setFontColor(const QColor &color);
    QColor fontColor() const { return m_color; }

    // The font the text is drawn in: the label's font, made smaller until each character fits its zone (and
    // a segment face's cell fits every zone), a text that is not laid out on the zones fits the whole width
    // line by line, the text fits the height down to its last baseline and, on a line with cursor zones, the
    // face's cell fits between the focus frame and the digit cursor. A segment face has font merging and
    // hinting off.
    QFont drawnFont() const;

    // The zones the keyboard cursor moves over, left to right, and the one it starts on. Gives the line the
    // keyboard focus by Tab and by click.
    void setCursorZones(const QList<int> &zones, int startZone);
    // The zone under the digit cursor; -1 for a line without cursor zones.
    int cursorZone() const;

signals:
    void clicked(int x);
    void doubleClicked(int x);
    void pointerMoved(int x);
    // One signal per notch; a receiver sets *handled when it used the notch.
    void wheelNotch(int x, bool up, bool *handled);
    // Up or Down on the focused line with the pointer elsewhere: a notch over the cursor's zone.
    void cursorNotch(int zone, bool up, bool *handled);
    // Page Up or Page Down on the focused line.
    void pageNotch(bool up, bool *handled);
    // Space or Enter on the focused line.
    void activated();
    void cursorMoved(int zone);
    // A digit typed on the focused line (only when a receiver listens).
    void digitTyped(const QString &digit);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool moveCursor(int key);
    // Where a cell of the face may have ink: clear of the focus frame and the digit cursor on a line that
    // draws them.
    QRectF inkRoom() const;
    // The face the text is drawn in, made again only when the font, the text, the size or the frame have
    // changed: the fitting measures every character at each size it tries.
    const LcdFace &drawnFace() const;
    LcdFace fittedFace(const QString &text) const;

    struct DrawnFace {
        QFont font;
        QString text;
        QSize size;
        bool framed = false;
        LcdFace face;
    };
    mutable std::optional<DrawnFace> m_drawn;

    QColor m_color;
    bool m_pressed = false;
    bool m_doubleClickPending = false;
    int m_wheelRemainder = 0;
    // Where the pointer was last seen over the label, for the arrow keys.
    int m_pointerX = 0;
    QList<int> m_cursorZones;
    qsizetype m_cursor = 0;
};
