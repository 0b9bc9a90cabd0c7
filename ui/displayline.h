// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QLabel>

// A display line of the main window. It delivers the events the tuning handlers need: a click (on release),
// a double click (the second press; its release is no click), pointer moves without a button held, and one
// wheel event per notch with the pointer's x relative to the label and a handled flag. A 16-character
// text is drawn one character centred in each sixteenth of the width, in the label's font or smaller where
// a character would not fit its sixteenth or the line's height, so that the character under the pointer is the one
// whose tuning zone the pointer is in, at any width and with any font.
//
// For operators without a wheel, the Up and Down arrow keys pressed while the pointer is over the label
// are wheel notches at the pointer's position: the label takes the keyboard focus when the pointer enters.
class DisplayLine : public QLabel {
    Q_OBJECT
public:
    explicit DisplayLine(QWidget *parent = nullptr);

    void setFontColor(const QColor &color);
    QColor fontColor() const { return m_color; }

    static constexpr int kZones = 16;

    // The font the text is drawn in: the label's font, made smaller until each character of a 16-character
    // text fits its sixteenth of the width (any other text: each of its lines fits the whole width) and the
    // text fits the height down to its last baseline.
    QFont drawnFont() const;

signals:
    void clicked(int x);
    void doubleClicked(int x);
    void pointerMoved(int x);
    // One signal per notch; a receiver sets *handled when it used the notch.
    void wheelNotch(int x, bool up, bool *handled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_color;
    bool m_pressed = false;
    bool m_doubleClickPending = false;
    int m_wheelRemainder = 0;
    // Where the pointer was last seen over the label, for the arrow keys.
    int m_pointerX = 0;
};
