// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelwindow.h"

#include "channelbank.h"
#include "channeldraftfile.h"
#include "channeledits.h"
#include "channelfiles.h"
#include "channelfilter.h"
#include "channelsync.h"
#include "channeltablemodel.h"
#include "channelwritedialog.h"
#include "connectiongate.h"
#include "encodersession.h"
#include "frequencytext.h"
#include "sessiontypes.h"
#include "uiseams.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Runs the channel table's window: it builds the controls, starts reads and writes through the
// session's ChannelSync, and moves tables to and from files and the clipboard. Cell edits, pastes,
// imports, clears and a draft put back become a ChannelEditCommand, and pushing that on the undo
// stack is what changes the table. ChannelSync's signals drive the progress bar and the message
// line, while setControls() works out what is enabled from the session and the model. The
// constructor's order matters, as later steps use widgets, actions and settings made by earlier
// ones.
QString channelFilter()
{
    return ChannelWindow::tr("Channel files (*.chn);;All files (*)");
}

QString csvFilter()
{
    return ChannelWindow::tr("CSV files (*.csv);;All files (*)");
}

// Names at most 20 channels, so that a question about a large paste stays readable. With 23
// channels the first 20 are listed, followed by "and 3 more"; with exactly 20 there is no such
// ending.
QString namedChannels(const QList<int> &channels)
{
    constexpr qsizetype kNamed = 20;
    QStringList named;
    // QList::first(n) requires n to be no larger than the list, hence the minimum.
    for (int channel : channels.first(std::min<qsizetype>(channels.size(), kNamed)))
        named << QString::number(channel);
    QString list = named.join(QStringLiteral(", "));
    if (channels.size() > kNamed)
        list = ChannelWindow::tr("%1 and %2 more").arg(list).arg(channels.size() - kNamed);
    return list;
}

} // namespace

// The model is the session's own table, held by reference, so the session must outlive the window,
// and edits made here are what ChannelSync finds when it writes.
ChannelWindow::ChannelWindow(EncoderSession &session, UiSeams &seams, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_session(session), m_model(session.channels().table()), m_seams(seams)
{
    setObjectName(QStringLiteral("channelWindow"));
    setWindowTitle(tr("Channels"));
    // Needed before createActions(), which takes the undo and redo actions from it.
    // createControls() must come before the other two as well: createActions() adds actions to
    // m_table, and connectSession() connects to m_progress.
    m_undo = new QUndoStack(this);
    createControls();
    createActions();
    connectSession();

    // The labels and the bands come from the program's own files; what cannot be read is told, not lost.
    QStringList problems;
    // The bands must be loaded before fillBandFilter() lists them. Both loads also run before
    // labelsChanged is connected, so loading the labels does not start a save of them.
    for (const QString &problem : {ChannelFiles::loadBands(m_model), ChannelFiles::loadLabels(m_model)})
        if (!problem.isEmpty())
            problems << problem;
    fillBandFilter();
    // A single shot of 0 ms fires once control is back in the event loop. An import that changes
    // many labels restarts the timer again and again but ends in one saveLabels().
    m_labelSave.setSingleShot(true);
    m_labelSave.setInterval(0);
    connect(&m_labelSave, &QTimer::timeout, this, &ChannelWindow::saveLabels);
    connect(&m_model, &ChannelTableModel::labelsChanged, &m_labelSave, qOverload<>(&QTimer::start));
    connect(&m_model, &ChannelTableModel::changeCountChanged, this, &ChannelWindow::setControls);
    // Must come before offerDraft(), which reads the kept draft in the model's present format.
    m_model.setUsaFormat(m_session.radio().activeUsaFormat);
    const QString draftProblem = offerDraft();
    if (!draftProblem.isEmpty())
        problems << draftProblem;
    // From now on the draft follows every change, so that a crash loses none.
    connect(&m_model, &ChannelTableModel::changesEdited, this, &ChannelWindow::saveDraft);
    showMessage(problems.join(QLatin1Char('\n')));
    setControls();
    resize(760, 560);
}

// Returns the text of what could not be taken from the draft, empty if there was nothing to tell.
// The caller connects saveDraft() afterwards, so putting the changes back does not itself save the
// draft again.
QString ChannelWindow::offerDraft()
{
    const ChannelDraftFile::Kept draft = ChannelDraftFile::read(m_model.usaFormat());
    QString problem;
    if (!draft.skipped.isEmpty())
        problem = tr("Left out of the unwritten changes kept in %1: %2")
                      .arg(ChannelDraftFile::path(), draft.skipped.join(QStringLiteral("; ")));
    if (draft.changes.isEmpty())
        return problem;
    // askSafeOrRisky() answers true for the second, risky choice. Here that is discarding, so the
    // answer is turned round.
    const bool keep = !m_seams.askSafeOrRisky(
        nullptr, QString::fromLatin1(kProgramName),
        tr("The channel table had changes that were not written to the encoder when the program last ended:\n%1\n"
           "Put them back in the table as changes to write? Nothing is written until you choose Write.")
            .arg(draft.description),
        tr("Put them back"), tr("Discard them"));
    if (!keep) {
        // The declined changes were never put in the table, so a draft saved from the table now
        // leaves them out.
        saveDraft();
        return problem;
    }
    QMap<int, ChannelEdit> edits;
    // frequencyLocked() gives the reason a channel's frequency may not be changed; an empty text
    // means it may.
    for (auto it = draft.changes.cbegin(); it != draft.changes.cend(); ++it)
        if (m_model.frequencyLocked(it.key()).isEmpty())
            edits.insert(it.key(), m_model.withFrequency(it.key(), *it));
    // The command compares the edits with the table and keeps those that differ, so a kept
    // frequency that the record already holds is no change. push() runs redo(), which puts the
    // edits in the table, and hands the command to the stack; an empty command is never pushed and
    // has to be deleted here.
    auto *command = new ChannelEditCommand(m_model, tr("Unwritten changes kept from the last session"), edits);
    if (command->isEmpty())
        delete command;
    else
        m_undo->push(command);
    return problem;
}

void ChannelWindow::saveDraft()
{
    const QString error = ChannelDraftFile::save(m_model);
    if (!error.isEmpty())
        showMessage(error);
}

void ChannelWindow::createControls()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);

    auto *filters = new QHBoxLayout;
    m_textFilter = new QLineEdit(central);
    m_textFilter->setObjectName(QStringLiteral("textFilter"));
    m_textFilter->setPlaceholderText(tr("Filter"));
    m_textFilter->setAccessibleName(tr("Filter by text"));
    m_textFilter->setClearButtonEnabled(true);
    m_bandFilter = new QComboBox(central);
    m_bandFilter->setObjectName(QStringLiteral("bandFilter"));
    m_bandFilter->setAccessibleName(tr("Filter by band"));
    m_changedOnly = new QCheckBox(tr("C&hanged only"), central);
    m_changedOnly->setObjectName(QStringLiteral("changedOnly"));
    m_emptyOnly = new QCheckBox(tr("E&mpty only"), central);
    m_emptyOnly->setObjectName(QStringLiteral("emptyOnly"));
    auto *channelLabel = new QLabel(tr("&Go to channel:"), central);
    m_channelField = new QSpinBox(central);
    m_channelField->setObjectName(QStringLiteral("channelField"));
    // Channels count from 0 and are the model's row numbers, so the last one is kChannels - 1.
    m_channelField->setRange(0, ChannelTableModel::kChannels - 1);
    m_channelField->setAccessibleName(tr("Go to channel"));
    channelLabel->setBuddy(m_channelField);
    filters->addWidget(m_textFilter, 1);
    filters->addWidget(m_bandFilter);
    filters->addWidget(m_changedOnly);
    filters->addWidget(m_emptyOnly);
    filters->addWidget(channelLabel);
    filters->addWidget(m_channelField);
    layout->addLayout(filters);

    m_source = new QLabel(central);
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setText(tr("Not read yet: choose Read from encoder or Open channel file."));
    layout->addWidget(m_source);

    m_filter = new ChannelFilter(this);
    m_filter->setSourceModel(&m_model);
    m_table = new QTableView(central);
    m_table->setObjectName(QStringLiteral("channelTable"));
    m_table->setAccessibleName(tr("Channels"));
    m_table->setModel(m_filter);
    m_table->setSortingEnabled(true);
    // The rows start in channel order; a click on a column header changes the order in the filter,
    // not in the model.
    m_table->sortByColumn(ChannelTableModel::NumberColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The view does not take ownership of its delegate, so the table is also given as its parent.
    m_table->setItemDelegate(new ChannelCellDelegate(
        [this](const QModelIndex &index, const QString &text) {
            // The view's index belongs to the filter. Its row is a place on the screen, and only
            // the source row is the channel number: sorted in descending order, the top row 0 may
            // be the highest channel.
            const QModelIndex source = m_filter->mapToSource(index);
            editCell(source.row(), source.column(), text);
        },
        m_table));
    layout->addWidget(m_table, 1);

    auto *bottom = new QHBoxLayout;
    m_message = new QLabel(central);
    m_message->setObjectName(QStringLiteral("messageLine"));
    // File names and error texts come in here; as plain text, a "<" in them is shown and not taken
    // for markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAccessibleName(tr("Message"));
    m_progress = new QProgressBar(central);
    m_progress->setAccessibleName(tr("Channels done"));
    m_progress->hide();
    m_cancel = new QPushButton(tr("Cancel"), central);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->hide();
    m_writeButton = new QPushButton(central);
    m_writeButton->setObjectName(QStringLiteral("writeButton"));
    bottom->addWidget(m_message, 1);
    bottom->addWidget(m_progress);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_writeButton);
    layout->addLayout(bottom);

    m_writeDialog = new ChannelWriteDialog(this);

    connect(m_textFilter, &QLineEdit::textChanged, m_filter, &ChannelFilter::setText);
    // The item's data holds the band's name, empty for all bands, so the filter does not depend on
    // the translated caption.
    connect(m_bandFilter, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->setBand(m_bandFilter->currentData().toString()); });
    connect(m_changedOnly, &QCheckBox::toggled, m_filter, &ChannelFilter::setChangedOnly);
    connect(m_emptyOnly, &QCheckBox::toggled, m_filter, &ChannelFilter::setEmptyOnly);
    // editingFinished comes on Enter and also when the field loses the focus. The focus test lets
    // Enter through alone; otherwise clicking elsewhere would make the table jump and take the
    // focus. goToChannel() moves the focus itself, and the second signal this causes is ignored in
    // the same way.
    connect(m_channelField, &QSpinBox::editingFinished, this, [this] {
        if (m_channelField->hasFocus())
            goToChannel(m_channelField->value());
    });
    // This just asks for the stop. The bar and the button stay until ChannelSync reports finished
    // and runFinished() hides them.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_session.channels().sync().requestStop(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_session.channels().sync().running())
            m_session.channels().sync().requestStop();
    });
    connect(m_writeButton, &QPushButton::clicked, this, &ChannelWindow::writeChanges);
}

void ChannelWindow::createActions()
{
    // Makes a menu action and returns it, so that it can be kept in m_actions for setControls().
    // The inner lambda drops the checked flag that triggered carries, as the handlers take no
    // argument.
    auto command = [this](QMenu *menu, const char *name, const QString &caption, std::function<void()> handler,
                          const QKeySequence &keys = QKeySequence()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return a;
    };
    Actions &a = m_actions;
    QMenu *file = menuBar()->addMenu(tr("&File"));
    a.read = command(file, "readChannels", tr("&Read from encoder"), [this] { readFromEncoder(); });
    a.openFile = command(
        file, "openChannelFile", tr("&Open channel file..."), [this] { openChannelFile(); }, QKeySequence::Open);
    a.saveFile = command(
        file, "saveChannelFile", tr("&Save channel file..."), [this] { saveChannelFile(); }, QKeySequence::Save);
    file->addSeparator();
    a.importCsv = command(file, "importCsv", tr("&Import CSV..."), [this] { importCsv(); });
    a.exportCsv = command(file, "exportCsv", tr("&Export CSV..."), [this] { exportCsv(false); });
    a.exportEditorCsv =
        command(file, "exportEditorCsv", tr("Export CSV for &channel editors..."), [this] { exportCsv(true); });
    file->addSeparator();
    a.write = command(file, "writeChanges", tr("&Write changes..."), [this] { writeChanges(); });
    a.retry = command(file, "retryWrites", tr("Re&try the writes that did not take"), [this] { retryFailed(); });
    file->addSeparator();
    a.close = command(
        file, "closeChannels", tr("&Close"), [this] { close(); }, QKeySequence::Close);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    // The stack keeps the text and the enabled state of these two actions in step with its
    // commands; setControls() additionally turns them off during a run.
    a.undo = m_undo->createUndoAction(this, tr("&Undo"));
    a.undo->setObjectName(QStringLiteral("undo"));
    a.undo->setShortcut(QKeySequence::Undo);
    a.redo = m_undo->createRedoAction(this, tr("&Redo"));
    a.redo->setObjectName(QStringLiteral("redo"));
    a.redo->setShortcut(QKeySequence::Redo);
    edit->addAction(a.undo);
    edit->addAction(a.redo);
    edit->addSeparator();
    a.copy = command(
        edit, "copyRows", tr("&Copy rows"), [this] { copySelection(); }, QKeySequence::Copy);
    a.paste = command(
        edit, "pasteRows", tr("&Paste"), [this] { paste(); }, QKeySequence::Paste);
    a.clear = command(
        edit, "clearCells", tr("C&lear label and notes"), [this] { clearSelection(); }, QKeySequence::Delete);
    edit->addSeparator();
    a.goToChannel = command(
        edit, "goToChannel", tr("&Go to channel..."),
        [this] {
            m_channelField->setFocus(Qt::ShortcutFocusReason);
            m_channelField->selectAll();
        },
        QKeySequence(Qt::CTRL | Qt::Key_G));
    // The editing keys belong to the table: in the filter field they edit the text.
    for (QAction *action : {a.copy, a.paste, a.clear}) {
        // With this context a shortcut fires when a widget that holds the action, or a child of
        // it, has the focus. That is why the action is added to the table besides the menu.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_table->addAction(action);
    }
}

// Ties the window to the session. A run may be started from several places, so the progress bar
// and the controls follow ChannelSync's signals and not the methods that start it.
void ChannelWindow::connectSession()
{
    ChannelSync &sync = m_session.channels().sync();
    connect(&sync, &ChannelSync::started, this, [this](ChannelSync::Kind kind, int total) {
        if (kind == ChannelSync::Kind::Read) {
            // The steps before a read name frequencies it replaces.
            m_undo->clear();
            m_source->setText(tr("Read from the encoder."));
        }
        runStarted(total);
    });
    connect(&sync, &ChannelSync::advanced, m_progress, &QProgressBar::setValue);
    connect(&sync, &ChannelSync::finished, this,
            [this](ChannelSync::Kind, ChannelSync::End, const QString &summary) { runFinished(summary); });
    connect(&m_session, &EncoderSession::controlsChanged, this, &ChannelWindow::setControls);
    connect(&m_session, &EncoderSession::connectionStateChanged, this, &ChannelWindow::setControls);
    // The session's format can change while the window is open; the model is told so that its
    // frequencies follow the format in use.
    connect(&m_session, &EncoderSession::optionMarksChanged, this,
            [this] { m_model.setUsaFormat(m_session.radio().activeUsaFormat); });
}

// Takes no argument and works out the state afresh from the session and the model, so any signal
// may call it, in any order. The actions must exist by then, which is why it is connected after
// createActions().
void ChannelWindow::setControls()
{
    const bool running = m_session.channels().sync().running();
    const int changes = m_model.changeCount();
    const bool canWrite = m_session.allowed(Request::WriteChannels);
    m_actions.read->setEnabled(m_session.allowed(Request::ReadChannels));
    m_actions.write->setEnabled(canWrite && changes > 0);
    m_actions.retry->setEnabled(canWrite && !m_model.failedChannels().isEmpty());
    // These replace or alter edits in the table, which must stay as it is while ChannelSync works
    // through it.
    for (QAction *a : {m_actions.openFile, m_actions.importCsv, m_actions.paste, m_actions.clear})
        a->setEnabled(!running);
    // A table half read is not written to a file.
    const bool reading = readRunning();
    for (QAction *a : {m_actions.saveFile, m_actions.exportCsv, m_actions.exportEditorCsv})
        a->setEnabled(!reading);
    m_undo->setActive(!running);
    // The stack enables its actions whenever there is a step to take, so the run has to be taken
    // into account here, and the same call gives them back after it.
    m_actions.undo->setEnabled(!running && m_undo->canUndo());
    m_actions.redo->setEnabled(!running && m_undo->canRedo());
    // This keeps new cell editors from opening. One that is already open can still commit, and
    // editCell() refuses it.
    m_table->setEditTriggers(running ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
    m_writeButton->setText(changes == 1 ? tr("Write 1 change") : tr("Write %1 changes").arg(changes));
    // Copies the state set on the write action above, so it must come after that; button and menu
    // entry then agree.
    m_writeButton->setEnabled(m_actions.write->isEnabled());
}

// The text is also set as the accessible description, so that a screen reader can give the message
// and not just the label's name.
void ChannelWindow::showMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setAccessibleDescription(text);
}

// For a file or a paste that was turned down: the reason comes as a message of its own, where
// smaller notices go to the line at the bottom.
void ChannelWindow::refuse(const QString &text)
{
    m_seams.showMessage(this, QString::fromLatin1(kProgramName), text);
}

// clear() and the first addItem() change the current index, which would call setBand() while the
// list is half built, hence the blocked signals. "All bands" has to stay at index 0, where
// goToChannel() looks for it.
void ChannelWindow::fillBandFilter()
{
    m_bandFilter->blockSignals(true);
    m_bandFilter->clear();
    m_bandFilter->addItem(tr("All bands"), QString());
    for (const Band &band : m_model.bands())
        m_bandFilter->addItem(band.name, band.name);
    m_bandFilter->addItem(tr("Outside the bands"), ChannelFilter::outsideBands());
    m_bandFilter->blockSignals(false);
}

void ChannelWindow::runStarted(int total)
{
    // ChannelSync gives the total when it starts, and its advanced signal then sets the value. A
    // total of 0 would make the range 0 to 0, which Qt shows as a busy bar.
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->show();
    showMessage(QString());
    setControls();
}

// Takes the same path however the run ended: the summary tells the outcome, and setControls()
// counts again what is left to write or to retry.
void ChannelWindow::runFinished(const QString &summary)
{
    m_progress->hide();
    m_cancel->hide();
    showMessage(summary);
    setControls();
}

// True means the caller may go on, either because no change is waiting or because the user chose
// the risky answer. Nothing is dropped here; that happens when the caller replaces the table.
bool ChannelWindow::dropChangesAsked(const QString &caption, const QString &go)
{
    const int changes = m_model.changeCount();
    if (changes == 0)
        return true;
    return m_seams.askSafeOrRisky(this, caption,
                                  tr("The %1 changes not written to the encoder yet are dropped.").arg(changes),
                                  tr("Keep them"), go);
}

void ChannelWindow::readFromEncoder()
{
    // The permission is tested first, so nobody is asked to give up changes for a read that cannot
    // start.
    if (!m_session.allowed(Request::ReadChannels) || !dropChangesAsked(tr("Read from encoder"), tr("Read")))
        return;
    m_session.channels().sync().read();
}

// The question comes before the file dialog. Agreeing and then choosing no file leaves the table
// and its changes as they were.
void ChannelWindow::openChannelFile()
{
    if (m_session.channels().sync().running() || !dropChangesAsked(tr("Open channel file"), tr("Open")))
        return;
    const QString path = m_seams.getOpenFileName(this, tr("Open channel file"), channelFilter());
    if (path.isEmpty())
        return;
    const QString error = ChannelFiles::openChannelFile(path, m_model);
    if (!error.isEmpty()) {
        refuse(error);
        return;
    }
    // The older steps hold frequencies from the records this file has just replaced, so undoing
    // them would bring back values that do not belong to it.
    m_undo->clear();
    m_source->setText(tr("Read from the channel file %1.").arg(path));
    showMessage(QString());
}

// True for a read alone. During a write the records are already in the table, so saving and
// exporting stay available.
bool ChannelWindow::readRunning() const
{
    return m_session.channels().sync().running() && !m_session.channels().sync().writing();
}

void ChannelWindow::saveChannelFile()
{
    if (readRunning())
        return;
    const QString path =
        m_seams.getSaveFileName(this, tr("Save channel file"), QStringLiteral("KV284Channels.chn"), channelFilter());
    if (path.isEmpty())
        return;
    const QString error = ChannelFiles::saveChannelFile(path, m_model);
    if (!error.isEmpty())
        refuse(error);
    else
        showMessage(tr("Channel file %1 written.").arg(path));
}

// Works out the edits from the file first and changes the table only with the push, so the whole
// import is a single undo step and a refused file leaves no part of itself behind.
void ChannelWindow::importCsv()
{
    if (m_session.channels().sync().running())
        return;
    const QString path = m_seams.getOpenFileName(this, tr("Import CSV"), csvFilter());
    if (path.isEmpty())
        return;
    const ChannelFiles::TableChange change = ChannelFiles::importCsv(path, m_model);
    if (!change.error.isEmpty()) {
        refuse(change.error);
        return;
    }
    auto *command = new ChannelEditCommand(m_model, tr("Import %1").arg(QFileInfo(path).fileName()), change.edits);
    // Tested before the push, because pushing also throws away the steps that could be redone, and
    // an import without effect should not cost those.
    if (command->isEmpty()) {
        delete command;
        showMessage(tr("%1 changes nothing.").arg(path));
        return;
    }
    m_undo->push(command);
    showMessage(tr("%1 imported: %2 channels.").arg(path).arg(change.edits.size()));
}

// One method for both layouts; the flag picks the caption, the suggested file name and the layout,
// and the rest of the way is shared.
void ChannelWindow::exportCsv(bool forChannelEditor)
{
    if (readRunning())
        return;
    const QString path = m_seams.getSaveFileName(
        this, forChannelEditor ? tr("Export CSV for channel editors") : tr("Export CSV"),
        forChannelEditor ? QStringLiteral("KV284Channels-editor.csv") : QStringLiteral("KV284Channels.csv"),
        csvFilter());
    if (path.isEmpty())
        return;
    const QString error = ChannelFiles::exportCsv(
        path, m_model, forChannelEditor ? ChannelFiles::CsvLayout::ChannelEditor : ChannelFiles::CsvLayout::Own);
    if (!error.isEmpty())
        refuse(error);
    else
        showMessage(tr("%1 written.").arg(path));
}

void ChannelWindow::writeChanges()
{
    // The list is taken once, so the channels shown in the dialog are the same ones handed to
    // write().
    const QList<int> channels = m_model.changedChannels();
    if (channels.isEmpty() || !m_session.allowed(Request::WriteChannels))
        return;
    // Gives what the table knows of the channel before the write. A record that is neither empty
    // nor a frequency is shown as its raw characters, so that the user sees what would be
    // replaced.
    const auto asRead = [this](int channel) {
        switch (m_model.content(channel)) {
        case ChannelContent::NotRead:
            return tr("not read");
        case ChannelContent::Empty:
            return tr("empty");
        case ChannelContent::Frequency:
            return frequencyFieldText(*m_model.recordFrequency(channel), m_model.usaFormat());
        case ChannelContent::Other:
            break;
        }
        return QString::fromLatin1(m_model.record(channel).value_or(QByteArray()));
    };
    QStringList lines;
    // The number is padded to three digits, so channel 7 reads "Channel 007: empty -> " and then
    // the new frequency. The three texts go into one arg() call, which keeps a percent sign in a
    // raw record from being taken for a placeholder. The edit's frequency is used without a test:
    // this relies on changedChannels() listing channels that have one.
    for (int channel : channels)
        lines << tr("Channel %1: %2 -> %3")
                     .arg(QStringLiteral("%1").arg(channel, 3, 10, QLatin1Char('0')), asRead(channel),
                          frequencyFieldText(*m_model.edit(channel).frequency, m_model.usaFormat()));
    m_writeDialog->setChanges(lines);
    if (m_seams.execDialog(*m_writeDialog) != QDialog::Accepted)
        return;
    // The state may have changed while the dialog was open.
    m_session.channels().sync().write(channels);
}

// Sends the failed channels again without the confirmation dialog. A channel whose change was
// undone after the failure is no longer changed and is passed over.
void ChannelWindow::retryFailed()
{
    QList<int> channels;
    for (int channel : m_model.failedChannels())
        if (m_model.changed(channel))
            channels << channel;
    m_session.channels().sync().write(channels);
}

// Gives each selected channel once, in the order the rows have on the screen. With nothing
// selected the current cell counts as the selection.
QList<int> ChannelWindow::selectedChannels() const
{
    std::set<int> seen;
    QList<int> channels;
    QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty() && m_table->currentIndex().isValid())
        selected << m_table->currentIndex();
    // selectedIndexes() promises no order, so the cells are sorted by the view's row before being
    // mapped to channels. Say the label and notes of channel 5 and the label of channel 3 are
    // selected: the result is 3, 5 in ascending order, and 5, 3 in descending.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : selected) {
        const int channel = m_filter->mapToSource(index).row();
        if (seen.insert(channel).second)
            channels << channel;
    }
    return channels;
}

// Falls back to channel 0 when no cell is current, which makes that the channel pasteText() passes
// on.
int ChannelWindow::currentChannel() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? m_filter->mapToSource(current).row() : 0;
}

// No mapping is needed here: the filter hides and reorders rows but leaves the columns as they
// are.
int ChannelWindow::currentColumn() const
{
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? current.column() : ChannelTableModel::NumberColumn;
}

// Works by channel and not by cell, so one selected cell is enough to copy its channel's row.
void ChannelWindow::copySelection()
{
    const QList<int> channels = selectedChannels();
    if (channels.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(ChannelFiles::copyRows(m_model, channels));
    showMessage(tr("%1 rows copied.").arg(channels.size()));
}

void ChannelWindow::paste()
{
    pasteText(QGuiApplication::clipboard()->text());
}

// Takes the text as an argument, so the clipboard is touched in paste() alone. The edits are
// worked out, then the user is asked about channels that would lose something, and only the push
// at the end changes the table.
void ChannelWindow::pasteText(const QString &text)
{
    if (m_session.channels().sync().running())
        return;
    const ChannelFiles::TableChange change = ChannelFiles::pasteRows(text, currentChannel(), currentColumn(), m_model);
    if (!change.error.isEmpty()) {
        refuse(change.error);
        return;
    }
    const QList<int> overwritten = ChannelFiles::overwrittenBy(change, m_model);
    // With nothing to overwrite the question is skipped. Declining returns before a command
    // exists, so there is nothing to delete.
    if (!overwritten.isEmpty() &&
        !m_seams.askSafeOrRisky(
            this, tr("Paste"),
            tr("The paste replaces what %1 channels hold: %2.").arg(overwritten.size()).arg(namedChannels(overwritten)),
            tr("Cancel"), tr("Paste")))
        return;
    auto *command = new ChannelEditCommand(m_model, tr("Paste %1 rows").arg(change.edits.size()), change.edits);
    if (command->isEmpty()) {
        delete command;
        return;
    }
    m_undo->push(command);
    showMessage(tr("%1 rows pasted.").arg(change.edits.size()));
}

// Gathers the edits of all selected cells into one command, so that a single undo brings them all
// back.
void ChannelWindow::clearSelection()
{
    if (m_session.channels().sync().running())
        return;
    QMap<int, ChannelEdit> edits;
    bool frequencyAsked = false;
    QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    if (selected.isEmpty() && m_table->currentIndex().isValid())
        selected << m_table->currentIndex();
    for (const QModelIndex &index : selected) {
        const QModelIndex source = m_filter->mapToSource(index);
        const int channel = source.row();
        // Several cells of a channel share one edit. With the label and notes of channel 12
        // selected, the second cell starts from the edit with the first already cleared; starting
        // from the model again would lose that.
        ChannelEdit edit = edits.contains(channel) ? edits.value(channel) : m_model.edit(channel);
        if (source.column() == ChannelTableModel::LabelColumn)
            edit.label.clear();
        else if (source.column() == ChannelTableModel::NotesColumn)
            edit.notes.clear();
        else if (source.column() == ChannelTableModel::FrequencyColumn)
            frequencyAsked = true;
        // Cells in the other columns add the channel's edit unaltered, and the command leaves out
        // an edit equal to the one in the table.
        edits.insert(channel, edit);
    }
    // The refused frequency does not stop the rest: labels and notes in the same selection are
    // still cleared below.
    if (frequencyAsked)
        showMessage(tr("No command of the encoder empties a channel, so a frequency cannot be cleared."));
    auto *command = new ChannelEditCommand(m_model, tr("Clear %1 cells").arg(selected.size()), edits);
    if (command->isEmpty()) {
        delete command;
        return;
    }
    m_undo->push(command);
}

void ChannelWindow::goToChannel(int channel)
{
    // The index is invalid when a filter hides the channel's row.
    QModelIndex index = m_filter->mapFromSource(m_model.index(channel, ChannelTableModel::FrequencyColumn));
    if (!index.isValid()) {
        // Hidden by a filter: the filters give way, the channel matters more.
        m_textFilter->clear();
        m_bandFilter->setCurrentIndex(0);
        m_changedOnly->setChecked(false);
        m_emptyOnly->setChecked(false);
        // The widgets above pass their new values on by signals, and a widget that did not change
        // sends none. This sets the filter itself to empty, whatever the widgets sent.
        m_filter->clear();
        // The first mapping found no row, so it has to be made again now that the row is back.
        index = m_filter->mapFromSource(m_model.index(channel, ChannelTableModel::FrequencyColumn));
    }
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index, QAbstractItemView::PositionAtCenter);
    m_table->setFocus(Qt::OtherFocusReason);
}

// Receives what was typed into a cell, with the channel and column already mapped to the source. A
// rejected text never reaches the model, so the cell goes on showing its old value.
void ChannelWindow::editCell(int channel, int column, const QString &text)
{
    // A run can start while a cell editor is open, and its text would then arrive in the middle of
    // the run.
    if (m_session.channels().sync().running())
        return;
    ChannelEdit edit;
    switch (column) {
    case ChannelTableModel::FrequencyColumn: {
        // The lock gives its reason as text, which is shown as it is. It is tested before the
        // typed text is looked at, and it holds for the frequency alone: label and notes can still
        // be edited.
        if (const QString locked = m_model.frequencyLocked(channel); !locked.isEmpty()) {
            showMessage(locked);
            return;
        }
        if (text.trimmed().isEmpty()) {
            showMessage(tr("No command of the encoder empties a channel, so a frequency cannot be cleared."));
            return;
        }
        // Without a value in hz the reading carries an error instead, which is shown with the
        // channel's number.
        const FrequencyReading reading = readFrequency(text);
        if (!reading.hz) {
            showMessage(tr("Channel %1 not changed: %2").arg(channel).arg(reading.error));
            return;
        }
        edit = m_model.withFrequency(channel, *reading.hz);
        break;
    }
    case ChannelTableModel::LabelColumn:
    case ChannelTableModel::NotesColumn:
        edit = m_model.withText(channel, ChannelTableModel::Column(column), text);
        break;
    // The other columns take no typed text, so nothing happens for them, not even a message.
    default:
        return;
    }
    auto *command = new ChannelEditCommand(m_model, tr("Edit channel %1").arg(channel), {{channel, edit}});
    if (command->isEmpty()) {
        delete command;
        return;
    }
    m_undo->push(command);
    // Removes the message an earlier refused entry may have left behind.
    showMessage(QString());
}

// Runs from the m_labelSave timer, after the changes of one go are complete. A failure is told in
// the message line and the labels in the table stay as they are.
void ChannelWindow::saveLabels()
{
    const QString error = ChannelFiles::saveLabels(m_model);
    if (!error.isEmpty())
        showMessage(tr("The labels were not kept: %1").arg(error));
}
