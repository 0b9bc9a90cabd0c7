// SPDX-License-Identifier: GPL-3.0-or-later
#include "clientindicator.h"

#include "spokentext.h"

#include <QPainter>
#include <QPolygon>

ClientIndicator::ClientIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(spokenClientCount(0));
    setAccessibleDescription(tr("Rig-control clients of the TCP server"));
}

void ClientIndicator::setClientCount(int count)
{
    setAccessibleName(spokenClientCount(count));
    setVisible(count > 0);
}

void ClientIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width() - 1, h = height() - 1;
    const QPolygon diamond({QPoint(w / 2, 0), QPoint(w, h / 2), QPoint(w / 2, h), QPoint(0, h / 2)});
    p.setPen(Qt::black);
    p.setBrush(QColor(0xFF, 0x00, 0x00));
    p.drawPolygon(diamond);
}
