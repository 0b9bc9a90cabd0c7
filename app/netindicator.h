#pragma once

#include <QWidget>

// The network indicator: a red diamond at the right end of the status line, shown while rig-control
// clients are connected.
class NetIndicator : public QWidget {
    Q_OBJECT
public:
    explicit NetIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
