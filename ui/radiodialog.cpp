// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiodialog.h"

#include "radiooffset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Lets the operator pick a radio model from a searchable list and set its port, speed, polling
// interval and offset. It opens no link itself: the buttons emit signals that carry the settings,
// and setLinkStatus brings the link's state back. The models sit in a source model behind a
// filter, and the view's current row is the choice, which also decides which fields are enabled.
// Call setModels before setSettings, because a model can be selected only when its row is there
// and passes the filter.
enum Column { NumberColumn, MakerColumn, NameColumn, ColumnCount };
// Kept on the number column's item beside Qt::UserRole, which holds the model number.
constexpr int kNetworkRole = Qt::UserRole + 1;
constexpr int kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

RadioDialog::RadioDialog(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("radioDialog"));
    setWindowTitle(tr("Radio"));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("radioSearch"));
    m_search->setPlaceholderText(tr("Type a number, a maker or a model"));
    m_search->setClearButtonEnabled(true);

    m_models = new QStandardItemModel(0, ColumnCount, this);
    m_models->setHorizontalHeaderLabels({tr("Model"), tr("Maker"), tr("Name")});
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_models);
    // -1 matches the search text against all columns, so a number, a maker or a name will do.
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("radioModels"));
    m_view->setModel(m_filter);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->header()->setStretchLastSection(true);
    m_view->setAccessibleName(tr("Radio models"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Read before filtering, since the view moves its current row when that row is filtered
        // out. With model 3073 current, typing "30" keeps it selected; typing "99" hides it, and
        // the first remaining row, if there is one, becomes current.
        const int kept = selectedModel();
        m_filter->setFilterFixedString(text.trimmed());
        selectModel(kept);
        if (!m_view->currentIndex().isValid() && m_filter->rowCount() > 0)
            m_view->setCurrentIndex(m_filter->index(0, 0));
    });
    // Down from the search field goes to the list, as in a search box.
    connect(m_search, &QLineEdit::returnPressed, m_view, [this] { m_view->setFocus(Qt::TabFocusReason); });
    // setModel creates the selection model, so this connection has to come after it; another
    // setModel call would leave it on the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &RadioDialog::modelSelected);

    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("radioPort"));
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("radioSpeed"));
    // The item data, not the text, is what settings() reads; 0 means that no speed is set here.
    m_speed->addItem(tr("The model's own"), 0);
    for (int speed : kSpeeds)
        m_speed->addItem(QString::number(speed), speed);
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("radioInterval"));
    // A spin box clamps values to its present range, 0 to 99 by default, so the range is set
    // before the value.
    m_interval->setRange(RadioSettings::kMinimumIntervalMs, RadioSettings::kMaximumIntervalMs);
    m_interval->setSingleStep(50);
    m_interval->setSuffix(tr(" ms"));
    m_interval->setValue(RadioSettings::kDefaultIntervalMs);
    m_offset = new QLineEdit(this);
    m_offset->setObjectName(QStringLiteral("radioOffset"));
    m_offset->setPlaceholderText(tr("0, or for instance +116,000,000"));
    m_offset->setAccessibleName(tr("Offset in hertz: radio frequency = encoder frequency + offset"));
    m_offset->setText(radioOffsetText(0));
    m_followKnob = new QCheckBox(tr("Follow the &knob closely"), this);
    m_followKnob->setObjectName(QStringLiteral("followKnob"));
    m_followKnob->setToolTip(
        tr("While the radio follows the encoder, the encoder is asked every 50 ms for 2 s after its knob turns"));
    m_followKnob->setChecked(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("radioLinkStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    auto *form = new QFormLayout;
    // Given a text label, addRow makes the field its buddy, so the letter after the ampersand
    // moves the focus there.
    form->addRow(tr("&Search:"), m_search);
    form->addRow(m_view);
    form->addRow(tr("&Port:"), m_port);
    form->addRow(tr("S&peed (baud):"), m_speed);
    form->addRow(tr("Ask for its &frequency every:"), m_interval);
    form->addRow(new QLabel(tr("Radio frequency = encoder frequency + offset"), this));
    form->addRow(tr("O&ffset (Hz):"), m_offset);
    form->addRow(m_followKnob);
    form->addRow(m_status);

    m_openButton = new QPushButton(tr("Open &link"), this);
    m_openButton->setObjectName(QStringLiteral("openRadioLink"));
    m_closeButton = new QPushButton(tr("&Close link"), this);
    m_closeButton->setObjectName(QStringLiteral("closeRadioLink"));
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_openButton);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(560, 480);

    connect(m_openButton, &QPushButton::clicked, this, [this] {
        // Checked first because settings() turns an unreadable offset into 0. The window stays
        // open after the request, so the link's status can be seen.
        if (offsetAccepted())
            emit openRequested(settings());
    });
    connect(m_closeButton, &QPushButton::clicked, this, &RadioDialog::closeRequested);
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        // A refused offset keeps the window open with the field selected, and nothing is emitted.
        if (!offsetAccepted())
            return;
        emit settingsChosen(settings());
        hide();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    setLinkStatus(QString(), false);
}

void RadioDialog::showEvent(QShowEvent *event)
{
    // Directly connected slots run here, before the focus is set, so they can still fill the
    // fields.
    emit shown();
    QWidget::showEvent(event);
    m_search->setFocus(Qt::OtherFocusReason);
}

// Replaces the whole list, with the "None" row first. The earlier selection goes with the old
// rows, so select a model again afterwards.
void RadioDialog::setModels(const std::vector<RadioModel> &models)
{
    m_models->removeRows(0, m_models->rowCount());
    const auto addRow = [this](int number, const QString &maker, const QString &name, bool network) {
        QList<QStandardItem *> row;
        // The "None" row shows a blank number, but its real value is still stored under
        // Qt::UserRole for selectedModel and selectModel.
        auto *numberItem = new QStandardItem(number == RadioSettings::kNoRadio ? QString() : QString::number(number));
        numberItem->setData(number, Qt::UserRole);
        numberItem->setData(network, kNetworkRole);
        row << numberItem << new QStandardItem(maker) << new QStandardItem(name);
        for (QStandardItem *item : row)
            item->setEditable(false);
        // The model takes ownership of the items.
        m_models->appendRow(row);
    };
    addRow(RadioSettings::kNoRadio, QString(), tr("None"), false);
    for (const RadioModel &model : models)
        addRow(model.number, model.maker, model.name, model.network);
    m_view->resizeColumnToContents(NumberColumn);
    m_view->resizeColumnToContents(MakerColumn);
}

bool RadioDialog::hasModels() const
{
    // The "None" row counts too, so this is true after setModels even if it was given an empty
    // list.
    return m_models->rowCount() > 0;
}

void RadioDialog::setSettings(const RadioSettings &settings)
{
    // Clearing the search first brings all rows back; a filter left in place could hide the model
    // to be selected.
    m_search->clear();
    selectModel(settings.model);
    m_port->setText(settings.port);
    const int speed = m_speed->findData(settings.speed);
    if (speed >= 0) {
        m_speed->setCurrentIndex(speed);
    } else {
        // A speed outside the list is added rather than lost. The list starts with nine entries,
        // so 14400 would become index 9, and a later call finds it there.
        m_speed->addItem(QString::number(settings.speed), settings.speed);
        m_speed->setCurrentIndex(m_speed->count() - 1);
    }
    m_interval->setValue(settings.intervalMs);
    m_offset->setText(radioOffsetText(settings.offsetHz));
    m_followKnob->setChecked(settings.followKnob);
}

RadioSettings RadioDialog::settings() const
{
    RadioSettings settings;
    settings.model = selectedModel();
    settings.port = m_port->text().trimmed();
    // Disabled fields are read as well, so a network model's settings still carry the speed shown.
    settings.speed = m_speed->currentData().toInt();
    settings.intervalMs = m_interval->value();
    // An unreadable offset becomes 0 without notice; callers that act on the settings run
    // offsetAccepted first.
    settings.offsetHz = readRadioOffset(m_offset->text()).value_or(0);
    settings.followKnob = m_followKnob->isChecked();
    return settings;
}

bool RadioDialog::offsetAccepted()
{
    // Tests whether a value was read, not the value itself, so an offset of 0 passes.
    if (readRadioOffset(m_offset->text()))
        return true;
    // This takes the place of the link's status text until the next setLinkStatus call.
    m_status->setText(tr("The offset is a whole number of hertz, positive or negative, that keeps the radio "
                         "above 0 Hz: %1 is not one.")
                          .arg(m_offset->text().trimmed()));
    m_offset->setFocus(Qt::OtherFocusReason);
    m_offset->selectAll();
    return false;
}

void RadioDialog::setLinkStatus(const QString &text, bool open)
{
    m_status->setText(text.isEmpty() ? tr("The link to the radio is closed.") : text);
    // Just one of the two buttons is enabled at a time.
    m_openButton->setEnabled(!open);
    m_closeButton->setEnabled(open);
}

int RadioDialog::selectedModel() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return RadioSettings::kNoRadio;
    // The current cell may be in any column, but only the number column's item holds the model
    // number.
    return current.siblingAtColumn(NumberColumn).data(Qt::UserRole).toInt();
}

// Searches the filtered rows only. If the number is not among them the selection is cleared, and
// selectedModel then returns kNoRadio.
void RadioDialog::selectModel(int number)
{
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, NumberColumn);
        if (index.data(Qt::UserRole).toInt() == number) {
            m_view->setCurrentIndex(index);
            m_view->scrollTo(index);
            return;
        }
    }
    m_view->setCurrentIndex(QModelIndex());
}

void RadioDialog::modelSelected()
{
    const QModelIndex current = m_view->currentIndex();
    const bool network = current.isValid() && current.siblingAtColumn(NumberColumn).data(kNetworkRole).toBool();
    // Having no current row counts as "None", so the fields are disabled in both cases.
    const bool none = selectedModel() == RadioSettings::kNoRadio;
    // A network model is reached as host:port and has no serial speed.
    m_port->setPlaceholderText(network ? tr("host:port, for instance 127.0.0.1:4532") : tr("/dev/ttyUSB0"));
    m_port->setEnabled(!none);
    m_speed->setEnabled(!none && !network);
    m_interval->setEnabled(!none);
    m_offset->setEnabled(!none);
    m_followKnob->setEnabled(!none);
}
