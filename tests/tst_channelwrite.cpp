// SPDX-License-Identifier: GPL-3.0-or-later
// The channel table's write against the simulated encoder: it holds the encoder's VFO, channel and mode from its
// first frame until they are put back (gestures and options refused meanwhile, an unplug's put-back sent first
// when the encoder returns, Disconnect dropping it), Exit and closing the window ask about unwritten changes,
// the changes kept in a draft that a killed program offers back, undo after a write, and a read that stops.
#include "channelbank.h"
#include "channeledits.h"
#include "channelsync.h"
#include "channeltablemodel.h"
#include "channeltransfer.h"
#include "channelwindow.h"
#include "channelwindowinternals.h"
#include "connectiongate.h"
#include "displayformat.h"
#include "serve.h"
#include "simwindow.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QUndoStack>

using namespace std::chrono_literals;

namespace {

// The operator rests in VFO mode on 14.074 MHz with channel 6 selected; channel 6 holds 7.1 MHz.
EncoderMemory board()
{
    EncoderMemory m;
    m.channels[6] = 7100000;
    m.channels[7] = 10136000;
    m.channels[20] = 3500000;
    m.vfoFrequency = 14074000;
    m.memoryNumber = 6;
    return m;
}

// The VFO line as the window draws 14.074 MHz in the display's format.
QString operatorsVfoLine(EncoderSession &session)
{
    const RadioState &r = internals(session).radio();
    return QString::fromLatin1(formatVfoLine(14074000, r.activeZeroSuppression, r.activeUsaFormat));
}

const QString kHeldText =
    QStringLiteral("The channel write holds the encoder's VFO, channel and mode until it has put them back.");

[[nodiscard]] bool syncEnded(EncoderSession &session)
{
    return serveUntil([&] { return !session.channels().sync().running(); }, 120000);
}

int acceptDialog(QDialog &)
{
    return QDialog::Accepted;
}

QString draftPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/channel-draft.csv");
}

// A window over the board, connected, with the channel window open and the session in the board's state.
struct WriteFixture {
    SimWindow f;
    bool ready = false;

    explicit WriteFixture(bool poll = true)
    {
        f.sim.setMemory(board());
        ConfigValues config;
        config.pollEncoder = poll;
        ready = f.connect(config);
        f.w->showChannelWindow();
        ready = ready && f.w->channelWindow() &&
                serveUntil([&] { return internals(session()).radio().vfoFrequency == 14074000; }, 15000);
    }
    EncoderSession &session() { return f.session(); }
    ChannelTableModel &table() { return session().channels().table(); }
    ChannelWindowInternals window() { return internals(*f.w->channelWindow()); }
    // Channels 20, 21 and 22 to 3.610, 3.640 and 3.670 MHz, written with the dialog's Write.
    void startWrite()
    {
        window().editCell(20, ChannelTableModel::FrequencyColumn, QStringLiteral("3610000"));
        window().editCell(21, ChannelTableModel::FrequencyColumn, QStringLiteral("3640000"));
        window().editCell(22, ChannelTableModel::FrequencyColumn, QStringLiteral("3670000"));
        f.sim.clearReceived();
        f.seams.dialogScript << acceptDialog;
        window().writeChanges();
    }
};

} // namespace

class TestChannelWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void gesturesDuringAWriteAreRefused_data();
    void gesturesDuringAWriteAreRefused();
    void entryPointsDuringAWriteAskTheGate_data();
    void entryPointsDuringAWriteAskTheGate();
    void unplugMidWriteIsPutBackOnReturn_data();
    void unplugMidWriteIsPutBackOnReturn();
    void exitAsksAboutUnwrittenChanges_data();
    void exitAsksAboutUnwrittenChanges();
    void draftOfferedBackAfterAKill();
    void undoAfterAWriteIsAChangeAgain();
    void aStoppedReadLeavesNothingOfAnEarlierFile();
};

void TestChannelWrite::initTestCase()
{
    // The draft, labels and bands go to a data folder under the test's own home, never the user's.
    qunsetenv("XDG_DATA_HOME");
    testHome();
    QStandardPaths::setTestModeEnabled(true);
}

void TestChannelWrite::init()
{
    QFile::remove(draftPath());
}

void TestChannelWrite::gesturesDuringAWriteAreRefused_data()
{
    QTest::addColumn<QString>("gesture");
    // The double click that stored the write's VFO in channel 6, and the gestures and options whose status
    // replies took the write's VFO for the operator's.
    QTest::newRow("double click on the memory line") << "storeVfoInMemory";
    QTest::newRow("click on the memory line") << "selectMemory";
    QTest::newRow("wheel notch on the VFO line") << "tuneVfo";
    QTest::newRow("Use encoder configuration") << "useEncoderConfiguration";
    QTest::newRow("USA format read-back") << "usaFormat";
}

void TestChannelWrite::gesturesDuringAWriteAreRefused()
{
    QFETCH(QString, gesture);
    WriteFixture w;
    QVERIFY(w.ready);
    OperatorActions &actions = w.session().actions();
    w.startWrite();
    QVERIFY(w.session().channels().sync().writing());
    // Between two channels, with the encoder's VFO on the write's first frequency.
    QVERIFY(serveUntil([&] { return w.f.sim.frames().contains("W20\r"); }, 15000));
    QVERIFY(!w.session().allowed(Request::Gesture));
    QVERIFY(!w.f.w->menus().goToFrequency->isEnabled());
    QVERIFY(!w.f.w->menus().useEncoderConf->isEnabled());
    if (gesture == QLatin1String("storeVfoInMemory"))
        actions.storeVfoInMemory();
    else if (gesture == QLatin1String("selectMemory"))
        actions.selectMemory();
    else if (gesture == QLatin1String("tuneVfo"))
        QVERIFY(!actions.tuneVfo(std::nullopt, true));
    else if (gesture == QLatin1String("useEncoderConfiguration"))
        actions.setUseEncoderConfiguration(true);
    else
        actions.setNumberFormat(true);
    if (gesture != QLatin1String("usaFormat"))
        QCOMPARE(w.session().statusText(), kHeldText);
    QVERIFY(syncEnded(w.session()));

    // Only the write's frames went out, and the operator's VFO, channel and mode came back.
    QList<QByteArray> frames;
    for (const QByteArray &frame : w.f.sim.frames())
        if (frame != "S\r")
            frames << frame;
    QCOMPARE(frames, (QList<QByteArray>{"F3610000\r", "W20\r", "M20-\r", "F3640000\r", "W21\r", "M21-\r", "F3670000\r",
                                        "W22\r", "M22-\r", "M6\r", "F14074000\r"}));
    const EncoderMemory after = w.f.sim.memory();
    QCOMPARE(after.channels[6], 7100000);
    QCOMPARE(after.vfoFrequency, 14074000);
    QCOMPARE(after.memoryNumber, 6);
    QVERIFY(!after.memoryMode);
    QCOMPARE(internals(w.session()).radio().vfoFrequency, 14074000);
    QCOMPARE(internals(w.session()).radio().displayMode, DisplayMode::Vfo);
    QCOMPARE(w.f.w->vfoLine()->text(), operatorsVfoLine(w.session()));
    QVERIFY(w.session().allowed(Request::Gesture));
}

void TestChannelWrite::entryPointsDuringAWriteAskTheGate_data()
{
    QTest::addColumn<QString>("entry");
    // A backup or a restore beside the write selected channels under it and read the write's VFO for a record;
    // Disconnect closed the port under it, leaving the operator's VFO, channel and mode not put back.
    QTest::newRow("File, Backup") << "backup";
    QTest::newRow("File, Restore") << "restore";
    QTest::newRow("Encoder, Disconnect") << "disconnect";
}

void TestChannelWrite::entryPointsDuringAWriteAskTheGate()
{
    QFETCH(QString, entry);
    WriteFixture w(false);
    QVERIFY(w.ready);
    const QString file = testHome() + QStringLiteral("during-the-write.chn");
    QFile restoreFile(file);
    QVERIFY(restoreFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(restoreFile.write("005,07000000\n") == 13);
    restoreFile.close();
    w.f.seams.saveFileNames = {file};
    w.f.seams.openFileNames = {file};
    w.startWrite();
    QVERIFY(serveUntil([&] { return w.f.sim.frames().contains("W20\r"); }, 15000));
    QVERIFY(!w.f.w->menus().backupChannels->isEnabled() && !w.f.w->menus().restoreChannels->isEnabled() &&
            !w.f.w->menus().disconnectEncoder->isEnabled());
    ChannelBank &channels = w.session().channels();
    if (entry == QLatin1String("backup"))
        QVERIFY(!channels.transfer().backup());
    else if (entry == QLatin1String("restore"))
        QVERIFY(!channels.transfer().restore());
    else
        w.session().disconnectEncoder();
    // Refused before any dialog: no file was asked for, nothing else runs, the port stays.
    QCOMPARE(w.f.seams.saveFileNames, QStringList{file});
    QCOMPARE(w.f.seams.openFileNames, QStringList{file});
    QVERIFY(!channels.transfer().running());
    QVERIFY(internals(w.session()).radio().connected);
    QVERIFY(syncEnded(w.session()));
    QVERIFY(serveUntil([&] { return !channels.holdsEncoder(); }, 30000));

    // The write ran its course alone and put the operator's VFO, channel and mode back.
    QCOMPARE(w.f.sim.frames(), (QList<QByteArray>{"F3610000\r", "W20\r", "M20-\r", "F3640000\r", "W21\r", "M21-\r",
                                                  "F3670000\r", "W22\r", "M22-\r", "M6\r", "F14074000\r"}));
    const EncoderMemory after = w.f.sim.memory();
    QCOMPARE(after.channels[5], EncoderMemory::kEmptyChannel);
    QCOMPARE(after.channels[22], 3670000);
    QCOMPARE(after.vfoFrequency, 14074000);
    QCOMPARE(after.memoryNumber, 6);
    QCOMPARE(w.session().channels().table().changeCount(), 0);
    QCOMPARE(internals(w.session()).connectionState(), ConnectionState::Connected);
}

void TestChannelWrite::unplugMidWriteIsPutBackOnReturn_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::newRow("the encoder comes back") << false;
    QTest::newRow("Disconnect while it is away") << true;
}

void TestChannelWrite::unplugMidWriteIsPutBackOnReturn()
{
    QFETCH(bool, disconnect);
    WriteFixture w;
    QVERIFY(w.ready);
    w.startWrite();
    QVERIFY(serveUntil([&] { return w.f.sim.frames().contains("W20\r"); }, 15000));
    w.f.sim.unplug();
    QVERIFY(syncEnded(w.session()));
    QVERIFY(w.session().channels().sync().putBackOwed());
    QCOMPARE(w.f.sim.memory().vfoFrequency, 3610000);
    // The lines and the clients keep the operator's VFO meanwhile.
    QCOMPARE(internals(w.session()).radio().vfoFrequency, 14074000);

    if (disconnect) {
        w.session().disconnectEncoder();
        QVERIFY(!w.session().channels().sync().holdsEncoder());
        QCOMPARE(w.session().statusText(), QStringLiteral("Disconnected: the channel write did not put back the "
                                                          "encoder's VFO, channel and mode."));
        return;
    }
    QVERIFY(w.f.sim.replug());
    QVERIFY(serveUntil([&] { return !w.session().channels().sync().holdsEncoder(); }, 30000));
    // The first frames after the returning encoder's first status put the VFO, channel and mode back.
    const QList<QByteArray> frames = w.f.sim.frames();
    const qsizetype status = frames.indexOf("S\r");
    QVERIFY(status >= 0);
    QCOMPARE(frames.mid(status + 1, 2), (QList<QByteArray>{"M6\r", "F14074000\r"}));
    const EncoderMemory after = w.f.sim.memory();
    QCOMPARE(after.vfoFrequency, 14074000);
    QCOMPARE(after.memoryNumber, 6);
    QVERIFY(!after.memoryMode);
    QCOMPARE(w.f.w->vfoLine()->text(), operatorsVfoLine(w.session()));
    QVERIFY(w.session().allowed(Request::Gesture));
}

void TestChannelWrite::exitAsksAboutUnwrittenChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<int>("choice");
    using C = UiSeams::WriteChoice;
    QTest::newRow("no change, File Exit ends at once") << false << false << int(C::Cancel);
    QTest::newRow("Cancel keeps the program") << true << false << int(C::Cancel);
    QTest::newRow("closing the window, Cancel") << true << true << int(C::Cancel);
    QTest::newRow("Discard ends without writing") << true << false << int(C::Discard);
    QTest::newRow("Write, then the end") << true << false << int(C::Write);
    QTest::newRow("closing the window, Write") << true << true << int(C::Write);
}

void TestChannelWrite::exitAsksAboutUnwrittenChanges()
{
    QFETCH(bool, change);
    QFETCH(bool, closeWindow);
    QFETCH(int, choice);
    WriteFixture w(false);
    QVERIFY(w.ready);
    if (change)
        w.window().editCell(20, ChannelTableModel::FrequencyColumn, QStringLiteral("3610000"));
    QCOMPARE(w.window().writeButton()->text(), change ? QStringLiteral("Write 1 change") : "Write 0 changes");
    w.f.sim.clearReceived();
    w.f.seams.writeChoices << UiSeams::WriteChoice(choice);
    closeWindow ? void(w.f.w->close()) : w.f.w->menus().exit->trigger();

    const QStringList asked = w.f.seams.texts("writediscardcancel");
    if (!change) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(w.f.seams.exitStatus, std::optional<int>(0));
        return;
    }
    QCOMPARE(asked, QStringList{"1 change in the channel table has not been written to the encoder. Write them "
                                "before the program ends?|Write"});
    switch (UiSeams::WriteChoice(choice)) {
    case UiSeams::WriteChoice::Cancel:
        QVERIFY(!w.f.seams.exitStatus);
        QVERIFY(w.f.w->isVisible());
        QCOMPARE(w.table().changeCount(), 1);
        QVERIFY(QFile::exists(draftPath()));
        break;
    case UiSeams::WriteChoice::Discard:
        QCOMPARE(w.f.seams.exitStatus, std::optional<int>(0));
        QVERIFY(w.f.sim.frames().isEmpty());
        QVERIFY(!QFile::exists(draftPath()));
        break;
    case UiSeams::WriteChoice::Write:
        // The program ends once the write and its put-back are done.
        QVERIFY(!w.f.seams.exitStatus);
        QVERIFY(w.session().channels().sync().writing());
        QVERIFY(syncEnded(w.session()));
        QCOMPARE(w.f.seams.exitStatus, std::optional<int>(0));
        QCOMPARE(w.f.sim.frames(), (QList<QByteArray>{"F3610000\r", "W20\r", "M20-\r", "M6\r", "F14074000\r"}));
        QCOMPARE(w.f.sim.memory().channels[20], 3610000);
        QVERIFY(!QFile::exists(draftPath()));
        break;
    }
}

void TestChannelWrite::draftOfferedBackAfterAKill()
{
    {
        WriteFixture w(false);
        QVERIFY(w.ready);
        w.window().readFromEncoder();
        QVERIFY(syncEnded(w.session()));
        w.window().editCell(6, ChannelTableModel::FrequencyColumn, QStringLiteral("7074000"));
        w.window().editCell(300, ChannelTableModel::FrequencyColumn, QStringLiteral("10136000"));
        // On disk as soon as it is made: whatever ends the program now, the changes are there.
        QVERIFY(QFile::exists(draftPath()));
        // The program goes without Exit's question and without a write: nothing more reaches the disk.
    }
    WriteFixture next(false);
    QVERIFY(next.ready);
    const QStringList offered = next.f.seams.texts("saferisky");
    QCOMPARE(offered.size(), 1);
    QVERIFY2(offered.first().contains("Channel 006: 7.100,000 -> 7.074,000\nChannel 300: empty -> 10.136,000"),
             qPrintable(offered.first()));
    // The box's default puts them back: changes to write, never written unasked.
    QCOMPARE(next.table().changedChannels(), (QList<int>{6, 300}));
    QCOMPARE(next.table().edit(6).frequency, std::optional<int32_t>(7074000));
    QCOMPARE(next.window().writeButton()->text(), QStringLiteral("Write 2 changes"));
    QVERIFY(next.f.settle());
    for (const QByteArray &frame : next.f.sim.frames())
        QVERIFY2(!frame.startsWith('W') && !frame.startsWith('F'), frame.constData());
    QCOMPARE(next.f.sim.memory().channels[6], 7100000);
}

void TestChannelWrite::undoAfterAWriteIsAChangeAgain()
{
    WriteFixture w;
    QVERIFY(w.ready);
    w.window().readFromEncoder();
    QVERIFY(syncEnded(w.session()));
    w.window().editCell(20, ChannelTableModel::FrequencyColumn, QStringLiteral("3610000"));
    w.f.seams.dialogScript << acceptDialog;
    w.window().writeChanges();
    QVERIFY(syncEnded(w.session()));
    QCOMPARE(w.f.sim.memory().channels[20], 3610000);
    QCOMPARE(w.table().changeCount(), 0);

    // The old frequency becomes the change to write; redo takes it back to none.
    w.window().undoStack()->undo();
    QCOMPARE(w.table().changedChannels(), QList<int>{20});
    QCOMPARE(w.table().edit(20).frequency, std::optional<int32_t>(3500000));
    QCOMPARE(w.window().writeButton()->text(), QStringLiteral("Write 1 change"));
    w.window().undoStack()->redo();
    QCOMPARE(w.table().changeCount(), 0);
}

void TestChannelWrite::aStoppedReadLeavesNothingOfAnEarlierFile()
{
    WriteFixture w(false);
    QVERIFY(w.ready);
    // An earlier channel file's records in every row.
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel)
        w.table().setRecord(channel, QByteArray::number(channel).rightJustified(3, '0') + ",07000000");
    w.window().readFromEncoder();
    QVERIFY(w.session().channels().sync().running());
    // Nothing is written from a table half read.
    for (QAction *a :
         {w.window().actions().saveFile, w.window().actions().exportCsv, w.window().actions().exportEditorCsv})
        QVERIFY(!a->isEnabled());
    QVERIFY(serveUntil([&] { return w.f.sim.frames().contains("M10-\r"); }, 30000));
    w.session().channels().sync().requestStop();
    QVERIFY(syncEnded(w.session()));
    for (QAction *a : {w.window().actions().saveFile, w.window().actions().exportCsv})
        QVERIFY(a->isEnabled());
    int read = 0;
    while (read < ChannelTableModel::kChannels && w.table().content(read) != ChannelContent::NotRead)
        ++read;
    QVERIFY(read >= 10);
    QCOMPARE(w.table().frequency(6), std::optional<int32_t>(7100000));
    for (int channel = read; channel < ChannelTableModel::kChannels; ++channel)
        QVERIFY2(w.table().content(channel) == ChannelContent::NotRead, qPrintable(QString::number(channel)));
}

QTEST_MAIN(TestChannelWrite)
#include "tst_channelwrite.moc"
