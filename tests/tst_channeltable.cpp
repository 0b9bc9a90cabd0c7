// SPDX-License-Identifier: GPL-3.0-or-later
// File, Channels... against the simulated encoder: all channels read into the table, three edited and written
// (only those, each stored with its pause and read back, the VFO and mode put back), a store that does not take
// marked and retried, a spreadsheet block pasted and undone, the CSV files round trip, bad files refused with
// their line, and a client's get_freq and set_freq answered while the table reads and writes.
#include "channelbank.h"
#include "channelcsv.h"
#include "channeldraftfile.h"
#include "channeledits.h"
#include "channelfiles.h"
#include "channelfilter.h"
#include "channelrecord.h"
#include "channelsync.h"
#include "channeltablemodel.h"
#include "channelwindow.h"
#include "channelwindowinternals.h"
#include "channelwritedialog.h"
#include "exchangenow.h"
#include "freeport.h"
#include "frequencytext.h"
#include "serve.h"
#include "simwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpSocket>
#include <QUndoStack>

using namespace std::chrono_literals;

namespace {

// Channels in use at both ends of the range and in between; the rest empty. The encoder rests in VFO mode on
// 7.1 MHz with channel 12 selected.
EncoderMemory board()
{
    EncoderMemory m;
    m.channels[0] = 7100000;
    m.channels[1] = 100000;
    m.channels[7] = 14074000;
    m.channels[12] = 10136000;
    m.channels[500] = 29999900;
    m.channels[999] = 3573000;
    m.vfoFrequency = 7100000;
    m.memoryNumber = 12;
    return m;
}

[[nodiscard]] bool syncEnded(EncoderSession &session)
{
    return serveUntil([&] { return !session.channels().sync().running(); }, 120000);
}

// The frames without the poll's.
QList<QByteArray> withoutPolls(const QList<QByteArray> &frames)
{
    QList<QByteArray> kept;
    for (const QByteArray &frame : frames)
        if (frame != "S\r")
            kept << frame;
    return kept;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// What the table holds of every channel, to see that a refused file changed nothing.
struct TableSnapshot {
    QList<std::optional<QByteArray>> records;
    QList<ChannelEdit> edits;
    bool operator==(const TableSnapshot &) const = default;
};

TableSnapshot snapshot(const ChannelTableModel &table)
{
    TableSnapshot s;
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
        s.records << table.record(channel);
        s.edits << table.edit(channel);
    }
    return s;
}

int acceptDialog(QDialog &)
{
    return QDialog::Accepted;
}

} // namespace

class TestChannelTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void readEditThreeAndWriteThem_data();
    void readEditThreeAndWriteThem();
    void aStoreThatDoesNotTakeIsMarkedAndRetried();
    void pasteASpreadsheetBlockAndUndo_data();
    void pasteASpreadsheetBlockAndUndo();
    void csvFilesRoundTrip_data();
    void csvFilesRoundTrip();
    void badFileRefusedWithItsLine_data();
    void badFileRefusedWithItsLine();
    void clientsAnsweredWhileTheTableReadsAndWrites();
    void labelsKeptWithTheirFrequency();
    void labelsFileWithFarFrequencyAndBadRows();
    void twoCopiesLabelsMerged();
    void everyFileReadsBack_data();
    void everyFileReadsBack();

private:
    EncoderSession &session() { return m_f->session(); }
    ChannelTableModel &table() { return session().channels().table(); }
    ChannelWindowInternals window() { return internals(*m_f->w->channelWindow()); }
    QString path(const QString &name) const { return m_files.filePath(name); }
    // The channel window reads every channel of the board as it stands.
    void readAll();

    QTemporaryDir m_files;
    std::unique_ptr<SimWindow> m_f;
};

void TestChannelTable::initTestCase()
{
    // The labels and bands go to a data folder under the test's own home, never the user's.
    qunsetenv("XDG_DATA_HOME");
    testHome();
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_files.isValid());
    m_f = std::make_unique<SimWindow>();
    internals(session()).server().setPort(freePort());
    QVERIFY(m_f->connect());
    m_f->w->showChannelWindow();
    QVERIFY(m_f->w->channelWindow());
    QVERIFY(m_f->w->channelWindow()->isVisible());
}

void TestChannelTable::cleanupTestCase()
{
    m_f.reset();
}

void TestChannelTable::init()
{
    m_f->sim.setFaults(EncoderFaults());
    m_f->sim.setMemory(board());
    // The session learns the board's mode and channel from the poll.
    QVERIFY(serveUntil(
        [&] {
            const RadioState &r = internals(session()).radio();
            return r.displayMode == DisplayMode::Vfo && r.memoryNumber == 12 && r.vfoFrequency == 7100000;
        },
        15000));
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel)
        table().setRecord(channel, std::nullopt);
    table().dropChanges();
    // Each test begins without a labels file: the table's saves merge with what the file holds.
    QFile::remove(ChannelFiles::labelsPath());
    QFile::remove(ChannelFiles::labelsPath() + QStringLiteral(".bak"));
    table().setLabels({});
    window().undoStack()->clear();
    m_f->seams.boxes.clear();
    m_f->sim.clearReceived();
}

void TestChannelTable::readAll()
{
    window().readFromEncoder();
    QVERIFY(session().channels().sync().running());
    QVERIFY(syncEnded(session()));
    const EncoderMemory memory = m_f->sim.memory();
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
        const int32_t stored = memory.channels[channel];
        if (stored == EncoderMemory::kEmptyChannel)
            QVERIFY2(table().content(channel) == ChannelContent::Empty, qPrintable(QString::number(channel)));
        else
            QVERIFY2(table().frequency(channel) == stored, qPrintable(QString::number(channel)));
    }
    QCOMPARE(table().changeCount(), 0);
}

void TestChannelTable::readEditThreeAndWriteThem_data()
{
    QTest::addColumn<bool>("memoryMode");
    QTest::addColumn<QList<QByteArray>>("putBack");
    QTest::newRow("encoder in VFO mode") << false << QList<QByteArray>{"M12\r", "F7100000\r"};
    QTest::newRow("encoder in memory mode") << true << QList<QByteArray>{"F7100000\r", "M12\r"};
}

void TestChannelTable::readEditThreeAndWriteThem()
{
    QFETCH(bool, memoryMode);
    QFETCH(QList<QByteArray>, putBack);
    if (memoryMode) {
        QVERIFY(exchangeNow(internals(session()).exchanges(), {"M", "12"}).has_value());
        QVERIFY(serveUntil([&] { return internals(session()).radio().displayMode == DisplayMode::Memory; }, 15000));
    }
    const EncoderMemory before = m_f->sim.memory();
    QCOMPARE(before.memoryMode, memoryMode);
    readAll();

    // An empty channel, one in use and the last one, each typed in another of the forms Go to Frequency takes.
    window().editCell(300, ChannelTableModel::FrequencyColumn, QStringLiteral("7074k"));
    window().editCell(7, ChannelTableModel::FrequencyColumn, QStringLiteral("14.076 MHz"));
    window().editCell(999, ChannelTableModel::FrequencyColumn, QStringLiteral("3.574,000"));
    QCOMPARE(table().changedChannels(), (QList<int>{7, 300, 999}));
    QCOMPARE(window().writeButton()->text(), QStringLiteral("Write 3 changes"));

    m_f->sim.clearReceived();
    m_f->seams.dialogScript << acceptDialog;
    window().writeButton()->click();
    QCOMPARE(window().writeDialog()->changes(),
             (QStringList{"Channel 007: 14.074,000 -> 14.076,000", "Channel 300: empty -> 7.074,000",
                          "Channel 999: 3.573,000 -> 3.574,000"}));
    QVERIFY(session().channels().sync().writing());
    QVERIFY(syncEnded(session()));

    // Exactly three stores, each behind its "F" and before its read-back, then the VFO and the mode put back.
    QList<QByteArray> expected{"F14076000\r", "W7\r",       "M7-\r",  "F7074000\r", "W300\r",
                               "M300-\r",     "F3574000\r", "W999\r", "M999-\r"};
    expected += putBack;
    QCOMPARE(withoutPolls(m_f->sim.frames()), expected);
    // The encoder had its 500 ms to store each channel before anything else was sent. The simulator stamps a
    // frame when it reads it, which a busy machine can delay for the "W" and not for the next frame: the bound
    // keeps room for that, and a missing pause (a few milliseconds) still fails it.
    const QList<QByteArray> frames = m_f->sim.frames();
    const QList<std::chrono::steady_clock::time_point> times = m_f->sim.frameTimes();
    QCOMPARE(times.size(), frames.size());
    for (qsizetype i = 0; i + 1 < frames.size(); ++i)
        if (frames[i].startsWith('W'))
            QVERIFY2(times[i + 1] - times[i] >= 400ms, frames[i].constData());

    EncoderMemory wanted = before;
    wanted.channels[7] = 14076000;
    wanted.channels[300] = 7074000;
    wanted.channels[999] = 3574000;
    const EncoderMemory after = m_f->sim.memory();
    QVERIFY(after.channels == wanted.channels);
    QCOMPARE(after.vfoFrequency, before.vfoFrequency);
    QCOMPARE(after.memoryMode, before.memoryMode);
    QCOMPARE(after.memoryNumber, before.memoryNumber);
    QCOMPARE(table().changeCount(), 0);
    QVERIFY(table().failedChannels().isEmpty());
    QCOMPARE(table().frequency(300), 7074000);
    QCOMPARE(window().messageLine()->text(), QStringLiteral("Channels written: 3 of 3."));
    QVERIFY(m_f->seams.texts("message").isEmpty());
}

void TestChannelTable::aStoreThatDoesNotTakeIsMarkedAndRetried()
{
    EncoderFaults faults;
    faults.stuckChannels = {8};
    m_f->sim.setFaults(faults);
    // Channels nobody has read yet can be written too.
    window().editCell(8, ChannelTableModel::FrequencyColumn, QStringLiteral("7.074 MHz"));
    window().editCell(9, ChannelTableModel::FrequencyColumn, QStringLiteral("7.076 MHz"));
    m_f->seams.dialogScript << acceptDialog;
    window().writeChanges();
    QVERIFY(syncEnded(session()));

    QCOMPARE(table().failedChannels(), QList<int>{8});
    QVERIFY(table().changed(8));
    QVERIFY(!table().changed(9));
    QVERIFY(internals(table()).failure(8).contains(QStringLiteral("008[empty]")));
    const QModelIndex state = table().index(8, ChannelTableModel::StateColumn);
    QVERIFY(table().data(state).toString().startsWith(QStringLiteral("did not take")));
    QVERIFY(table().data(state, ChannelTableModel::FailedRole).toBool());
    QVERIFY(window().messageLine()->text().contains(QStringLiteral("Did not take: 8.")));
    QCOMPARE(m_f->sim.memory().channels[8], EncoderMemory::kEmptyChannel);
    QCOMPARE(m_f->sim.memory().channels[9], 7076000);

    // The cell is sound again: Retry writes that channel alone.
    m_f->sim.setFaults(EncoderFaults());
    m_f->sim.clearReceived();
    QVERIFY(window().actions().retry->isEnabled());
    window().actions().retry->trigger();
    QVERIFY(syncEnded(session()));
    QCOMPARE(withoutPolls(m_f->sim.frames()),
             (QList<QByteArray>{"F7074000\r", "W8\r", "M8-\r", "M12\r", "F7100000\r"}));
    QVERIFY(table().failedChannels().isEmpty());
    QCOMPARE(table().changeCount(), 0);
    QCOMPARE(m_f->sim.memory().channels[8], 7074000);
    QVERIFY(!window().actions().retry->isEnabled());
}

void TestChannelTable::pasteASpreadsheetBlockAndUndo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<ChannelRow>>("pasted");
    QTest::addColumn<QString>("confirmation");
    // Copied from a spreadsheet with the table's header: the rows go where their Channel column says; a quoted
    // field keeps its tab, its quotes and its line break.
    QTest::newRow("rows under the table's header") << QStringLiteral("Channel\tFrequency (Hz)\tLabel\tNotes\n"
                                                                     "5\t7074000\tFT8\t\"calling, \"\"EU\"\"\"\n"
                                                                     "6\t10136000\tFT8 30m\t\n"
                                                                     "7\t\t\"two\nlines\"\t\"a\ttab\"\n")
                                                   << int(ChannelTableModel::NumberColumn)
                                                   << QList<ChannelRow>{{5, 7074000, "FT8", "calling, \"EU\""},
                                                                        {6, 10136000, "FT8 30m", ""},
                                                                        {7, std::nullopt, "two\nlines", "a\ttab"}}
                                                   << QStringLiteral("The paste replaces what 1 channels hold: 5.");
    // A block without a header, pasted at channel 5's frequency cell: frequencies and labels, row by row.
    QTest::newRow("block at the frequency cell")
        << QStringLiteral("7.074 MHz\tFT8\n14,074.000\tFT8 20m\n") << int(ChannelTableModel::FrequencyColumn)
        << QList<ChannelRow>{{5, 7074000, "FT8", ""}, {6, 14074000, "FT8 20m", ""}}
        << QStringLiteral("The paste replaces what 1 channels hold: 5.");
}

void TestChannelTable::pasteASpreadsheetBlockAndUndo()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QList<ChannelRow>, pasted);
    QFETCH(QString, confirmation);
    table().setRecord(5, QByteArray("005,07100000"));
    table().setRecord(6, QByteArray("006[empty]"));
    const TableSnapshot before = snapshot(table());
    QTableView *view = window().table();
    view->setCurrentIndex(window().filter()->mapFromSource(table().index(5, column)));

    // Declined: nothing changes.
    QGuiApplication::clipboard()->setText(text);
    window().actions().paste->trigger();
    QCOMPARE(m_f->seams.texts("saferisky").size(), 1);
    QVERIFY(m_f->seams.texts("saferisky").first().startsWith(confirmation));
    QVERIFY(snapshot(table()) == before);
    QCOMPARE(window().undoStack()->count(), 0);

    m_f->seams.riskyChoices << true;
    window().actions().paste->trigger();
    for (const ChannelRow &row : pasted) {
        QCOMPARE(table().frequency(row.channel), row.hz ? row.hz : table().recordFrequency(row.channel));
        QCOMPARE(table().edit(row.channel).label, row.label);
        QCOMPARE(table().edit(row.channel).notes, row.notes);
    }
    QCOMPARE(window().undoStack()->count(), 1);
    // Copied back, the rows read as they were pasted, header first.
    view->selectionModel()->clearSelection();
    for (const ChannelRow &row : pasted)
        view->selectionModel()->select(window().filter()->mapFromSource(table().index(row.channel, 0)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window().actions().copy->trigger();
    QList<ChannelRow> copied;
    for (const ChannelRow &row : pasted)
        copied << ChannelRow{row.channel, table().frequency(row.channel), row.label, row.notes};
    QByteArray expected = csvRecord(ownChannelColumns(), '\t', "\n");
    for (const ChannelRow &row : copied)
        expected += csvRecord(
            {QString::number(row.channel), row.hz ? QString::number(*row.hz) : QString(), row.label, row.notes}, '\t',
            "\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(expected));

    window().actions().undo->trigger();
    QVERIFY(snapshot(table()) == before);
    window().actions().redo->trigger();
    for (const ChannelRow &row : pasted)
        QCOMPARE(table().edit(row.channel).label, row.label);
    window().actions().undo->trigger();
    QVERIFY(snapshot(table()) == before);
}

void TestChannelTable::csvFilesRoundTrip_data()
{
    QTest::addColumn<bool>("forChannelEditor");
    QTest::addColumn<QByteArray>("firstRow");
    QTest::newRow("own layout") << false << QByteArray("0,7100000,40 m net,\r\n");
    // The channel editor's plain simplex memory; 7.1 MHz lies in the 40 m band, lower sideband.
    QTest::newRow("channel editor's layout")
        << true << QByteArray("0,40 m net,7.100000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,LSB,5.00,,,,,,,\r\n");
}

void TestChannelTable::csvFilesRoundTrip()
{
    QFETCH(bool, forChannelEditor);
    QFETCH(QByteArray, firstRow);
    table().setRecord(0, QByteArray("000,07100000"));
    table().setRecord(999, QByteArray("999,29999900"));
    table().setRecord(500, QByteArray("500[empty]"));
    window().editCell(0, ChannelTableModel::LabelColumn, QStringLiteral("40 m net"));
    window().editCell(500, ChannelTableModel::FrequencyColumn, QStringLiteral("14074000"));
    window().editCell(500, ChannelTableModel::LabelColumn, QStringLiteral("Caffè, \"FT8\"\nsecond line"));
    window().editCell(500, ChannelTableModel::NotesColumn, QStringLiteral("notes; € and ü"));
    window().editCell(999, ChannelTableModel::NotesColumn, QStringLiteral("top of the range"));

    const QString file = path(forChannelEditor ? "editor.csv" : "own.csv");
    m_f->seams.saveFileNames << file;
    window().exportCsv(forChannelEditor);
    const QByteArray bytes = fileBytes(file);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.first() + '\n', csvRecord(forChannelEditor ? channelEditorColumns() : ownChannelColumns()));
    QCOMPARE(lines.at(1) + '\n', firstRow);

    // Into a table that has never seen these channels.
    ChannelTableModel fresh;
    const ChannelFiles::TableChange change = ChannelFiles::importCsv(file, fresh);
    QVERIFY2(change.error.isEmpty(), qPrintable(change.error));
    for (auto it = change.edits.cbegin(); it != change.edits.cend(); ++it)
        fresh.setEdit(it.key(), *it);
    QCOMPARE(fresh.changedChannels(), (QList<int>{0, 500, 999}));
    for (int channel : {0, 500, 999}) {
        QCOMPARE(fresh.frequency(channel), table().frequency(channel));
        QCOMPARE(fresh.edit(channel).label, table().edit(channel).label);
        QCOMPARE(fresh.edit(channel).notes, table().edit(channel).notes);
    }
}

void TestChannelTable::badFileRefusedWithItsLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray own = "Channel,Frequency (Hz),Label,Notes\r\n5,7074000,FT8,\r\n";
    QTest::newRow("channel outside 0 to 999") << "a.csv" << own + "1000,7074000,b,\r\n"
                                              << "line 3: \"1000\" is not a channel number from 0 to 999";
    QTest::newRow("channel given twice") << "b.csv" << own + "5,7076000,b,\r\n"
                                         << "line 3: channel 5 is given twice, first on line 2";
    QTest::newRow("frequency that is not one") << "c.csv" << own + "6,7O74000,b,\r\n"
                                               << "line 3: \"7O74000\" is not a frequency in hertz";
    QTest::newRow("frequency outside the range") << "d.csv" << own + "6,30000000,b,\r\n"
                                                 << "line 3: Outside the VFO's range, 0.1 to 29.9999 MHz";
    QTest::newRow("lines counted past a field of two lines")
        << "e.csv" << own + "6,7076000,\"two\r\nlines\",\r\n5,7080000,,\r\n"
        << "line 5: channel 5 is given twice, first on line 2";
    QTest::newRow("quoted field that does not end") << "f.csv" << own + "6,7076000,\"open,\r\n"
                                                    << "line 3: a quoted field that does not end";
    QTest::newRow("channel editor's frequency")
        << "g.csv"
        << csvRecord(channelEditorColumns()) + "0,a,7.074.1,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,"
                                               "USB,5.00,,,,,,,\r\n"
        << "line 2: \"7.074.1\" is not a frequency in MHz";
    QTest::newRow("channel file: no channel number") << "h.chn" << QByteArray("000,07100000\nab1,07100000\n")
                                                     << "line 2: \"ab1\" is not a channel number from 000 to 999";
    QTest::newRow("channel file: a channel twice") << "i.chn" << QByteArray("000,07100000\n\n000[empty]\n")
                                                   << "line 3: channel 000 is given twice, first on line 1";
}

void TestChannelTable::badFileRefusedWithItsLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    table().setRecord(5, QByteArray("005,07100000"));
    window().editCell(6, ChannelTableModel::FrequencyColumn, QStringLiteral("7.2 MHz"));
    window().editCell(6, ChannelTableModel::LabelColumn, QStringLiteral("kept"));
    const TableSnapshot before = snapshot(table());
    const int steps = window().undoStack()->count();
    const QString file = path(name);
    writeFile(file, bytes);
    m_f->seams.openFileNames << file;
    if (name.endsWith(QLatin1String(".chn"))) {
        // Opening a file drops the changes not written: the operator agrees first.
        m_f->seams.riskyChoices << true;
        window().actions().openFile->trigger();
    } else {
        window().actions().importCsv->trigger();
    }
    const QStringList messages = m_f->seams.texts("message");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(file) || messages.first().contains(file), qPrintable(messages.first()));
    QVERIFY2(messages.first().endsWith(reason), qPrintable(messages.first()));
    QVERIFY(snapshot(table()) == before);
    QCOMPARE(window().undoStack()->count(), steps);
}

void TestChannelTable::clientsAnsweredWhileTheTableReadsAndWrites()
{
    // A window of its own, whose server listens on a port that nothing else uses.
    SimWindow f;
    f.sim.setMemory(board());
    const quint16 port = freePort();
    internals(f.session()).server().setPort(port);
    QVERIFY(f.connect());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(serveUntil([&] { return internals(f.session()).radio().clientCount == 1; }, 10000));
    f.w->showChannelWindow();
    ChannelWindowInternals w = internals(*f.w->channelWindow());
    ChannelTableModel &model = f.session().channels().table();
    // Both requests answered before the run has ended.
    const auto ask = [&](const QByteArray &requests, int answers) {
        client.write(requests);
        QByteArray answer;
        bool running = false;
        const bool answered = serveUntil(
            [&] {
                answer += client.readAll();
                running = f.session().channels().sync().running();
                return answer.count('\n') >= answers;
            },
            30000);
        return answered && running ? answer : QByteArray("<not answered while running>");
    };

    w.readFromEncoder();
    QCOMPARE(ask("f\nF 14074000\n", 2), QByteArray("7100000\nRPRT 0\n"));
    QVERIFY(syncEnded(f.session()));
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel)
        QVERIFY2(model.content(channel) != ChannelContent::NotRead, qPrintable(QString::number(channel)));
    QCOMPARE(f.sim.memory().vfoFrequency, 14074000);

    for (int channel = 100; channel < 104; ++channel)
        w.editCell(channel, ChannelTableModel::FrequencyColumn, QString::number(7000000 + channel * 1000));
    f.sim.clearReceived();
    f.seams.dialogScript << acceptDialog;
    w.writeChanges();
    // Once the encoder's VFO has gone to the first channel's frequency, a client still hears the operator's; its
    // set_freq is what the VFO is put back to.
    QVERIFY(serveUntil([&] { return f.sim.frames().contains("W100\r"); }, 15000));
    QCOMPARE(ask("f\n", 1), QByteArray("14074000\n"));
    QCOMPARE(ask("F 21074000\n", 1), QByteArray("RPRT 0\n"));
    QVERIFY(syncEnded(f.session()));
    QCOMPARE(model.changeCount(), 0);
    const EncoderMemory after = f.sim.memory();
    for (int channel = 100; channel < 104; ++channel)
        QCOMPARE(after.channels[channel], 7000000 + channel * 1000);
    QCOMPARE(after.vfoFrequency, 21074000);
    QVERIFY(!after.memoryMode);
    client.write("f\n");
    QByteArray answer;
    QVERIFY(serveUntil(
        [&] {
            answer += client.readAll();
            return answer.endsWith('\n');
        },
        15000));
    QCOMPARE(answer, QByteArray("21074000\n"));
}

void TestChannelTable::labelsKeptWithTheirFrequency()
{
    table().setRecord(5, QByteArray("005,07100000"));
    window().editCell(5, ChannelTableModel::LabelColumn, QStringLiteral("Net, \"40 m\""));
    window().editCell(5, ChannelTableModel::NotesColumn, QStringLiteral("Sundays"));
    // Written from the event loop, once for both edits.
    const QByteArray expected = "Channel,Frequency (Hz),Label,Notes\r\n5,7100000,\"Net, \"\"40 m\"\"\",Sundays\r\n";
    QVERIFY(serveUntil([&] { return fileBytes(ChannelFiles::labelsPath()) == expected; }, 15000));

    // The channel holds another frequency when it is next read: the label is shown as stale, not dropped.
    ChannelTableModel later;
    later.setRecord(5, QByteArray("005,07200000"));
    QCOMPARE(ChannelFiles::loadLabels(later), QString());
    QCOMPARE(later.edit(5).label, QStringLiteral("Net, \"40 m\""));
    QVERIFY(later.labelStale(5));
    QCOMPARE(later.data(later.index(5, ChannelTableModel::StateColumn)).toString(), QStringLiteral("label stale"));
    // Where the channel still holds it, the label is simply the channel's.
    later.setRecord(5, QByteArray("005,07100000"));
    QVERIFY(!later.labelStale(5));
    QCOMPARE(later.data(later.index(5, ChannelTableModel::StateColumn)).toString(), QString());
}

void TestChannelTable::labelsFileWithFarFrequencyAndBadRows()
{
    // A label given where the channel holds 50.313 MHz, beside rows a hand edit spoilt.
    const QByteArray file = "Channel,Frequency (Hz),Label,Notes\r\n"
                            "13,50313000,6 m FT8,\r\n"
                            "x,7100000,spoilt,\r\n"
                            "13,7100000,again,\r\n"
                            "14,7074000,\"Net, \"\"40 m\"\"\",Sundays\r\n";
    writeFile(ChannelFiles::labelsPath(), file);
    ChannelTableModel model;
    model.setRecord(13, QByteArray("013 50313000"));
    const QString message = ChannelFiles::loadLabels(model);
    QVERIFY2(message.contains(ChannelFiles::labelsPath()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("line 3: \"x\" is not a channel number from 0 to 999; line 4: channel 13 "
                                             "is given twice, first on line 2")),
             qPrintable(message));
    QCOMPARE(model.edit(13).label, QStringLiteral("6 m FT8"));
    QVERIFY(!model.labelStale(13));
    QCOMPARE(model.edit(14).label, QStringLiteral("Net, \"40 m\""));
    QCOMPARE(model.edit(14).notes, QStringLiteral("Sundays"));

    // The next label typed keeps the others, and the file as it was stays beside the new one.
    model.setEdit(15, model.withText(15, ChannelTableModel::LabelColumn, QStringLiteral("new")));
    QCOMPARE(ChannelFiles::saveLabels(model), QString());
    QCOMPARE(fileBytes(ChannelFiles::labelsPath()), QByteArray("Channel,Frequency (Hz),Label,Notes\r\n"
                                                               "13,50313000,6 m FT8,\r\n"
                                                               "14,7074000,\"Net, \"\"40 m\"\"\",Sundays\r\n"
                                                               "15,,new,\r\n"));
    QCOMPARE(fileBytes(ChannelFiles::labelsPath() + QStringLiteral(".bak")), file);
    ChannelTableModel later;
    QCOMPARE(ChannelFiles::loadLabels(later), QString());
    QCOMPARE(later.labels(), model.labels());

    // A labels file that cannot be read (here: larger than any labels file) is not written over.
    const QByteArray huge =
        fileBytes(ChannelFiles::labelsPath()) + "16,,\"" + QByteArray(5 * 1024 * 1024, 'n') + "\",\r\n";
    writeFile(ChannelFiles::labelsPath(), huge);
    model.setEdit(17, model.withText(17, ChannelTableModel::LabelColumn, QStringLiteral("not kept")));
    const QString refused = ChannelFiles::saveLabels(model);
    QVERIFY2(refused.contains(QStringLiteral("larger than")), qPrintable(refused));
    QVERIFY(fileBytes(ChannelFiles::labelsPath()) == huge);
}

void TestChannelTable::twoCopiesLabelsMerged()
{
    // Two copies of the program, each with its table, both started before either wrote a label.
    ChannelTableModel first, second;
    QCOMPARE(ChannelFiles::loadLabels(first), QString());
    QCOMPARE(ChannelFiles::loadLabels(second), QString());
    const auto label = [](ChannelTableModel &model, int channel, const QString &text) {
        model.setEdit(channel, model.withText(channel, ChannelTableModel::LabelColumn, text));
        return ChannelFiles::saveLabels(model);
    };
    const auto fileLabels = [] {
        ChannelTableModel reader;
        const QString message = ChannelFiles::loadLabels(reader);
        QMap<int, QString> labels;
        for (const ChannelLabel &l : reader.labels())
            labels.insert(l.channel, l.label);
        return message.isEmpty() ? labels : QMap<int, QString>{{-1, message}};
    };
    QCOMPARE(label(first, 1, QStringLiteral("first's")), QString());
    QCOMPARE(label(second, 2, QStringLiteral("second's")), QString());
    QCOMPARE(fileLabels(), (QMap<int, QString>{{1, "first's"}, {2, "second's"}}));
    // The second took the first's label into its table, as no change of its own.
    QCOMPARE(second.edit(1).label, QStringLiteral("first's"));
    QCOMPARE(second.changeCount(), 0);

    // Cleared by the first: gone from the file, and the second's next save does not bring it back.
    QCOMPARE(label(first, 1, QString()), QString());
    QCOMPARE(fileLabels(), (QMap<int, QString>{{2, "second's"}}));
    QCOMPARE(label(second, 3, QStringLiteral("third")), QString());
    QCOMPARE(fileLabels(), (QMap<int, QString>{{2, "second's"}, {3, "third"}}));
    QVERIFY(second.edit(1).label.isEmpty());
    // Both changed the same channel: the last save's stands.
    QCOMPARE(label(first, 2, QStringLiteral("first's again")), QString());
    QCOMPARE(label(second, 2, QStringLiteral("second's again")), QString());
    QCOMPARE(fileLabels(), (QMap<int, QString>{{2, "second's again"}, {3, "third"}}));
    QCOMPARE(first.edit(3).label, QStringLiteral("third"));
}

void TestChannelTable::everyFileReadsBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("channel file") << QStringLiteral("channel file");
    QTest::newRow("own CSV layout") << QStringLiteral("own CSV");
    QTest::newRow("channel editor's CSV layout") << QStringLiteral("editor CSV");
    QTest::newRow("labels") << QStringLiteral("labels");
    QTest::newRow("bands") << QStringLiteral("bands");
    QTest::newRow("draft of unwritten changes") << QStringLiteral("draft");
}

void TestChannelTable::everyFileReadsBack()
{
    QFETCH(QString, kind);
    // A table with what the encoder's records can hold, edits, labels and notes.
    ChannelTableModel source;
    const QList<std::pair<int, QByteArray>> records{
        {0, "000,07100000"}, {12, "012 14074000"}, {13, "013:50313000"},   {14, "014,999999999"}, {20, "020[empty]"},
        {21, "021 CH ?"},    {500, "500[empty]"},  {999, "999,000100000"}, {998, "998,29999900"}};
    for (const auto &[channel, record] : records)
        source.setRecord(channel, record);
    // The encoders' layouts are frequencies the table edits; the record that is none stays as it is.
    for (int channel : {12, 13, 14, 999})
        QVERIFY2(source.frequencyLocked(channel).isEmpty(), qPrintable(source.frequencyLocked(channel)));
    QVERIFY(!source.frequencyLocked(21).isEmpty());
    const auto labelled = [&](int channel, const QString &label, const QString &notes) {
        ChannelEdit edit = source.withText(channel, ChannelTableModel::LabelColumn, label);
        edit.notes = notes;
        source.setEdit(channel, edit);
    };
    source.setEdit(500, source.withFrequency(500, 14074000));
    source.setEdit(998, source.withFrequency(998, 100000));
    labelled(0, QStringLiteral("40 m net"), QString());
    labelled(12, QStringLiteral("FT8, \"20 m\""), QStringLiteral("two\nlines, € and ü"));
    labelled(13, QStringLiteral("6 m FT8"), QString());
    labelled(14, QStringLiteral("top"), QStringLiteral(" blanks kept "));
    labelled(30, QStringLiteral("a channel not read"), QString());
    labelled(500, QStringLiteral("new"), QString());
    labelled(999, QString(), QStringLiteral("notes alone"));
    // The table reading the file back knows the same records, as when the encoder was read again.
    ChannelTableModel target;
    for (const auto &[channel, record] : records)
        target.setRecord(channel, record);
    const QList<int> withFrequency{0, 12, 13, 14, 500, 998, 999};

    if (kind == QLatin1String("channel file")) {
        const QString file = path(QStringLiteral("roundtrip.chn"));
        QCOMPARE(ChannelFiles::saveChannelFile(file, source), QString());
        ChannelTableModel opened;
        QCOMPARE(ChannelFiles::openChannelFile(file, opened), QString());
        for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
            const QString which = QString::number(channel);
            QVERIFY2(opened.frequency(channel) == source.frequency(channel), qPrintable(which));
            const std::optional<QByteArray> record =
                source.changed(channel) ? frequencyRecord(channel, *source.frequency(channel)) : source.record(channel);
            QVERIFY2(opened.record(channel) == record, qPrintable(which));
        }
    } else if (kind == QLatin1String("own CSV") || kind == QLatin1String("editor CSV")) {
        const bool editor = kind == QLatin1String("editor CSV");
        const QString file = path(editor ? QStringLiteral("roundtrip-editor.csv") : QStringLiteral("roundtrip.csv"));
        QCOMPARE(ChannelFiles::exportCsv(
                     file, source, editor ? ChannelFiles::CsvLayout::ChannelEditor : ChannelFiles::CsvLayout::Own),
                 QString());
        const ChannelFiles::TableChange change = ChannelFiles::importCsv(file, target);
        QVERIFY2(change.error.isEmpty(), qPrintable(change.error));
        for (auto it = change.edits.cbegin(); it != change.edits.cend(); ++it)
            target.setEdit(it.key(), *it);
        // The channel editor's layout has no memory without a frequency: the channels with one come back.
        const QList<int> channels = editor ? withFrequency : QList<int>{0, 12, 13, 14, 30, 500, 998, 999};
        QCOMPARE(QList<int>(change.edits.keys()), channels);
        QCOMPARE(target.changedChannels(), source.changedChannels());
        for (int channel : channels) {
            const QString which = QString::number(channel);
            QVERIFY2(target.frequency(channel) == source.frequency(channel), qPrintable(which));
            QVERIFY2(target.edit(channel).label == source.edit(channel).label, qPrintable(which));
            QVERIFY2(target.edit(channel).notes == source.edit(channel).notes, qPrintable(which));
        }
    } else if (kind == QLatin1String("labels")) {
        QCOMPARE(ChannelFiles::saveLabels(source), QString());
        QCOMPARE(ChannelFiles::loadLabels(target), QString());
        QCOMPARE(target.labels(), source.labels());
        QCOMPARE(target.labels().size(), 7);
        QVERIFY(!target.labelStale(13));
    } else if (kind == QLatin1String("draft")) {
        QCOMPARE(ChannelDraftFile::save(source), QString());
        const ChannelDraftFile::Kept kept = ChannelDraftFile::read(false);
        QVERIFY2(kept.skipped.isEmpty(), qPrintable(kept.skipped.join('\n')));
        QCOMPARE(kept.changes, (QMap<int, int32_t>{{500, 14074000}, {998, 100000}}));
        // Each with the record it was made against.
        QCOMPARE(kept.description, "Channel 500: empty -> " + frequencyFieldText(14074000, false) +
                                       "\nChannel 998: " + frequencyFieldText(29999900, false) + " -> " +
                                       frequencyFieldText(100000, false));
        source.dropChanges();
        QCOMPARE(ChannelDraftFile::save(source), QString());
        QVERIFY(!QFile::exists(ChannelDraftFile::path()));
    } else {
        // The band table is written when there is none, and read back the next time.
        QFile::remove(ChannelFiles::bandsPath());
        QCOMPARE(ChannelFiles::loadBands(source), QString());
        QVERIFY(QFile::exists(ChannelFiles::bandsPath()));
        target.setBands({});
        QCOMPARE(ChannelFiles::loadBands(target), QString());
        QCOMPARE(target.bands(), defaultBands());
        QCOMPARE(target.bands(), source.bands());
    }
}

QTEST_MAIN(TestChannelTable)
#include "tst_channeltable.moc"
