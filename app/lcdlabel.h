#pragma once

#include <QColor>
#include <QLabel>

// A display line of the main window. It delivers the events the tuning handlers need: a click (on release),
// a double click (the second press; its release is no click), pointer moves without a button held, and one
// wheel event per notch with the pointer's x relative to the label and a handled flag. A 16-character
// text is drawn one character centred in each sixteenth of the width, so that the character under the
// pointer is the one whose tuning zone the pointer is in, at any width and with any font.
class LcdLabel : public QLabel {
    Q_OBJECT
public:
    explicit LcdLabel(QWidget *parent = nullptr);

    void setFontColor(const QColor &color);
    QColor fontColor() const { return m_color; }

    // The text as drawn; a line that is not 16 characters long is drawn centred as a whole.
    static constexpr int kZones = 16;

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

private:
    QColor m_color;
    bool m_pressed = false;
    bool m_doubleClickPending = false;
    int m_wheelRemainder = 0;
};
