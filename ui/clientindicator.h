// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The network indicator: a red diamond at the right end of the status line, shown while rig-control
// clients are connected.
class ClientIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ClientIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
