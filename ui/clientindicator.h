// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The network indicator: a red diamond at the right end of the status line, shown while rig-control
// clients are connected. A screen reader hears how many.
class ClientIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ClientIndicator(QWidget *parent = nullptr);
    // Shown while the count is above 0.
    void setClientCount(int count);

protected:
    void paintEvent(QPaintEvent *event) override;
};
