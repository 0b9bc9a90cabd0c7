// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "radiosettings.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QStandardItemModel;
class QTreeView;

// Options, Radio...: the operator's radio from libhamlib's list (searchable by typing), its port and speed,
// how often it is asked for its frequency, the offset between the encoder and the radio (a transverter, a
// converter), and whether the encoder's poll follows its knob closely. Not modal. OK keeps the choice; Open link keeps
// it and opens the link at once; Close link closes it. The window answers each through the session.
class RadioDialog : public QWidget {
    Q_OBJECT
public:
    explicit RadioDialog(QWidget *parent = nullptr);

    // The models to choose from; "None" comes first.
    void setModels(const std::vector<RadioModel> &models);
    bool hasModels() const;
    void setSettings(const RadioSettings &settings);
    RadioSettings settings() const;
    // The link's state in words, and whether it is open (which button is offered).
    void setLinkStatus(const QString &text, bool open);

    QLineEdit *searchEdit() const { return m_search; }
    QTreeView *modelView() const { return m_view; }
    QLineEdit *portEdit() const { return m_port; }
    QComboBox *speedBox() const { return m_speed; }
    QSpinBox *intervalBox() const { return m_interval; }
    QLineEdit *offsetEdit() const { return m_offset; }
    QCheckBox *followKnobBox() const { return m_followKnob; }
    QPushButton *openButton() const { return m_openButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *okButton() const { return m_okButton; }

signals:
    // The dialog is being shown: the models, the settings and the link's state should be filled in.
    void shown();
    void settingsChosen(const RadioSettings &settings);
    void openRequested(const RadioSettings &settings);
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int selectedModel() const;
    void selectModel(int number);
    void modelSelected();
    // The offset typed is one the radio can take; else the status label says why, and false.
    bool offsetAccepted();

    QLineEdit *m_search = nullptr;
    QStandardItemModel *m_models = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QTreeView *m_view = nullptr;
    QLineEdit *m_port = nullptr;
    QComboBox *m_speed = nullptr;
    QSpinBox *m_interval = nullptr;
    QLineEdit *m_offset = nullptr;
    QCheckBox *m_followKnob = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
