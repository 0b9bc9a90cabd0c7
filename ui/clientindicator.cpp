// SPDX-License-Identifier: GPL-3.0-or-later
#include "clientindicator.h"

#include "spokentext.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPolygon>

namespace {

// A plain widget reads as a "filler", which screen readers pass over; the indicator is read as a label.
QAccessibleInterface *indicatorAccessible(const QString &className, QObject *object)
{
    // Qt may ask an installed factory about objects of other classes too, so whatever is not this
    // class gets null, which leaves it to the other factories.
    if (className == QLatin1String("ClientIndicator") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StaticText);
    return nullptr;
}

} // namespace

ClientIndicator::ClientIndicator(QWidget *parent) : QWidget(parent)
{
    // The static is initialised once, so the factory is installed a single time however many
    // indicators are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(indicatorAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(spokenClientCount(0));
    setAccessibleDescription(tr("Rig-control clients of the TCP server"));
}

void ClientIndicator::setClientCount(int count)
{
    const QString name = spokenClientCount(count);
    // Setting the name notifies assistive technology, so a repeated count with the same wording is
    // kept quiet.
    if (accessibleName() != name)
        setAccessibleName(name);
    setVisible(count > 0);
}

void ClientIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One less than the size keeps the right and bottom points inside: a widget 11 wide has its
    // points at x 0, 5 and 10.
    const int w = width() - 1, h = height() - 1;
    const QPolygon diamond({QPoint(w / 2, 0), QPoint(w, h / 2), QPoint(w / 2, h), QPoint(0, h / 2)});
    p.setPen(Qt::black);
    p.setBrush(QColor(0xFF, 0x00, 0x00));
    p.drawPolygon(diamond);
}
