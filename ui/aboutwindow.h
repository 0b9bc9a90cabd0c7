// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class UiSeams;

// The licence text that the about window shows and opens.
inline constexpr char kLicenceUrl[] = "https://www.gnu.org/licenses/gpl-3.0.html";

// The about window: name, version and the licence link. Created once, hidden at start; OK and the close
// box hide it.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(UiSeams &seams, QWidget *parent = nullptr);

    QLabel *textLabel() const { return m_text; }
    QLabel *licenceLink() const { return m_licenceLink; }
    QPushButton *okButton() const { return m_okButton; }

    // A click on the licence link: the desktop's browser opens it.
    void openLicence();

signals:
    // The desktop could not open the licence's address.
    void browserFailed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UiSeams &m_seams;
    QLabel *m_text = nullptr;
    QLabel *m_licenceLink = nullptr;
    QPushButton *m_okButton = nullptr;
};
