#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The licence text that the about window shows and opens.
inline constexpr char LicenceUrl[] = "https://www.gnu.org/licenses/gpl-3.0.html";

// The about window: name, version and the licence link. Created once, hidden at start; OK and the close
// box hide it.
class Tfabout : public QWidget {
    Q_OBJECT
public:
    explicit Tfabout(QWidget *parent = nullptr);
    ~Tfabout() override;

    QLabel *LABOUT = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BOK = nullptr;

    void Label1Click();
    void BOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern Tfabout *fabout;
