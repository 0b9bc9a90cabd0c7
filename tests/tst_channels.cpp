// SPDX-License-Identifier: GPL-3.0-or-later
// File, Backup and File, Restore against the simulated encoder: the file compared byte for byte with the
// board's channels, the frames on its port, the status texts at each pass of event processing, the boxes,
// the stops by Cancel, Esc, Exit, closing the window and a port closed under the transfer, Disconnect refused
// while it runs, and the window and the clients going on while a transfer runs.
#include "channelbank.h"
#include "channeltransfer.h"
#include "exchangenow.h"
#include "freeport.h"
#include "serialport.h"
#include "serve.h"
#include "simwindow.h"
#include "transferprogress.h"

#include <QAction>
#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpSocket>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString kFilter = QStringLiteral("Channel files (*.chn);;All files (*.*)");

// Channels in use at both ends of the range and in between, with numbers of every width; the rest empty.
EncoderMemory board()
{
    EncoderMemory m;
    m.channels[0] = 7100000;
    m.channels[1] = 100000;
    m.channels[7] = 14074000;
    m.channels[500] = 29999900;
    m.channels[998] = 21074000;
    m.channels[999] = 3573000;
    return m;
}

// The backup the board's records give: "MEM 012,07100000" keeps "012,07100000", "MEM 012,[empty]" loses
// the comma before the bracket and keeps "012[empty]"; a channel that was not answered is an empty line.
QByteArray expectedBackup(const EncoderMemory &m, const QList<int> &unansweredChannels = {})
{
    QByteArray file;
    for (int channel = 0; channel < EncoderMemory::kChannelCount; ++channel) {
        const QByteArray number = QByteArray::number(channel).rightJustified(3, '0');
        if (unansweredChannels.contains(channel))
            file += '\n';
        else if (m.channels[channel] == EncoderMemory::kEmptyChannel)
            file += number + "[empty]\n";
        else
            file += number + ',' + QByteArray::number(m.channels[channel]).rightJustified(8, '0') + '\n';
    }
    return file;
}

QList<QByteArray> readFrames()
{
    QList<QByteArray> frames;
    for (int channel = 0; channel < EncoderMemory::kChannelCount; ++channel)
        frames << "M" + QByteArray::number(channel) + "-\r";
    return frames;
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

// Every file under a directory with its content, to see that nothing was touched.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, QFileInfo(path).isDir() ? QByteArray("<dir>") : fileBytes(path));
    }
    return files;
}

// Runs at every pass of event processing while a handler lets events through, as a timer of 0 ms does.
class EachEventPass {
public:
    explicit EachEventPass(std::function<void()> check)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(check));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// A window of its own over an encoder slow enough that a reply is awaited at some pass of the event loop, and a
// channel file of ten channels that a restore sends and a backup would replace.
struct SlowTransfer {
    SimWindow f;
    QString file;
    QByteArray lines;
    bool ready = false;

    SlowTransfer(const QString &path, int replyDelayMs) : file(path)
    {
        ConfigValues config;
        config.pollEncoder = false;
        if (!f.connect(config))
            return;
        EncoderFaults slow;
        slow.replyDelayMs = replyDelayMs;
        f.sim.setFaults(slow);
        for (int channel = 0; channel < 10; ++channel)
            lines += "00" + QByteArray::number(channel) + ",07074000\n";
        QFile out(file);
        ready = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(lines) == lines.size();
        f.sim.clearReceived();
    }
    // The backup or the restore, its file chosen; atEachPass runs at every pass of event processing until it has
    // ended. False when it did not start or did not end.
    [[nodiscard]] bool run(bool backup, std::function<void()> atEachPass)
    {
        (backup ? f.seams.saveFileNames : f.seams.openFileNames) << file;
        EachEventPass pass(std::move(atEachPass));
        ChannelTransfer &transfer = f.session().channels().transfer();
        return (backup ? transfer.backup() : transfer.restore()) &&
               serveUntil([&] { return !transfer.running(); }, 120000);
    }
};

// The status texts seen at the passes of event processing, each run of equal texts once.
class StatusTrail {
public:
    explicit StatusTrail(const MainWindow &w)
        : m_pass([this, &w] {
              if (texts.isEmpty() || texts.last() != w.session().statusText())
                  texts << w.session().statusText();
          })
    {
    }
    QStringList texts;

private:
    EachEventPass m_pass;
};

struct ItemStates {
    bool backup, restore, connect, disconnect, saveEeprom, initEeprom, poll;
    bool operator==(const ItemStates &) const = default;
};

ItemStates itemStates(const MainWindow &w)
{
    const MainWindow::Menus &m = w.menus();
    return {m.backupChannels->isEnabled(),
            m.restoreChannels->isEnabled(),
            m.connectEncoder->isEnabled(),
            m.disconnectEncoder->isEnabled(),
            m.saveOptionsToEeprom->isEnabled(),
            m.initEeprom->isEnabled(),
            m.poll->isEnabled()};
}

const ItemStates kConnectedItems{true, true, false, true, true, true, true};
const ItemStates kTransferItems{false, false, false, false, false, false, true};
const ItemStates kDisconnectedItems{false, false, true, false, false, false, false};
// The encoder away: only Disconnect (and what needs no encoder) is offered.
const ItemStates kAwayItems{false, false, false, true, false, false, false};

// A transfer goes on from the event loop once started: serves the events until it has ended.
[[nodiscard]] bool transferEnded(EncoderSession &session)
{
    return serveUntil([&] { return !session.channels().transfer().running(); }, 120000);
}

TransferProgress *transferProgress(const MainWindow &w)
{
    return w.transferProgress();
}

// A FIFO with a writer waiting in its open(): whoever opens it for reading gets one channel line, so that a
// restore that opens it shows up in the frames instead of hanging the test.
class FifoWithWriter {
public:
    explicit FifoWithWriter(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::mkfifo(m_path.constData(), 0600) != 0)
            return;
        m_writer = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            const QByteArray line = "000,07100000\n";
            [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), line.size());
            ::close(fd);
        });
    }
    ~FifoWithWriter()
    {
        if (!m_writer.joinable())
            return;
        // A reader of our own lets the writer's open return, whether or not anybody else read.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    FifoWithWriter(const FifoWithWriter &) = delete;
    FifoWithWriter &operator=(const FifoWithWriter &) = delete;
    bool made() const { return m_writer.joinable(); }

private:
    QByteArray m_path;
    std::thread m_writer;
};

// What a restore is pointed at.
enum class Entry { Missing, File, Directory, Fifo, Device };

// Channel lines of 16 bytes each up to the size given.
QByteArray channelLines(qsizetype size)
{
    QByteArray lines;
    while (lines.size() < size)
        lines += "000,07100000 ab\n";
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(ItemStates)
Q_DECLARE_METATYPE(Entry)

class TestChannels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void backupMatchesTheBoard_data();
    void backupMatchesTheBoard();
    void backupOfUnansweredChannelThenRestoreAfterBoardRestart();
    void backupWithMissingChannels_data();
    void backupWithMissingChannels();
    void missingChannelsNamedInTheBox();
    void restoreLineEnds_data();
    void restoreLineEnds();
    void restoreStatusTexts();
    void restoreSendsOddBytesUnchanged();
    void cancelledDialogTouchesNothing_data();
    void cancelledDialogTouchesNothing();
    void backupTargetThatCannotBeCreated_data();
    void backupTargetThatCannotBeCreated();
    void backupWriteFailureKeepsOldFile();
    void restoreRefusesFileBeforeSending_data();
    void restoreRefusesFileBeforeSending();
    void transferLocksItemsAndShowsProgress_data();
    void transferLocksItemsAndShowsProgress();
    void stoppedBackupKeepsOldFile_data();
    void stoppedBackupKeepsOldFile();
    void stoppedRestoreSaysHowMany_data();
    void stoppedRestoreSaysHowMany();
    void lostPortEndsTheBackup_data();
    void lostPortEndsTheBackup();
    void lostPortEndsTheRestore();
    void exitDuringTransfer_data();
    void exitDuringTransfer();
    void disconnectDuringTransferIsRefused_data();
    void disconnectDuringTransferIsRefused();
    void portClosedUnderTransfer_data();
    void portClosedUnderTransfer();
    void windowAndClientsGoOnDuringARestore();

private:
    MainWindow &w() { return *m_f->w; }
    EncoderSession &session() { return m_f->session(); }
    QString path(const QString &name) const { return m_files.filePath(name); }
    // Frames since the last clear, closed by an identification exchange, so that none still on its way is
    // missed.
    QList<QByteArray> framesThenMarker();
    // Restores the file and returns the frames sent.
    QList<QByteArray> restore(const QString &file);

    QTemporaryDir m_eepromDir;
    QTemporaryDir m_files;
    std::unique_ptr<SimWindow> m_f;
};

void TestChannels::initTestCase()
{
    QVERIFY(m_eepromDir.isValid() && m_files.isValid());
    EncoderSimulatorOptions options = SimWindow::fastOptions();
    options.eepromPath = m_eepromDir.filePath("eeprom.txt");
    m_f = std::make_unique<SimWindow>(options);
    // A port of its own, so that a server elsewhere on the machine does not show in the status texts.
    internals(m_f->session()).server().setPort(freePort());
    QVERIFY(QTest::qWaitForWindowActive(m_f->w.get()));
    ConfigValues config;
    // No poll unless a test starts it: every frame on the port comes from the transfer.
    config.pollEncoder = false;
    QVERIFY(m_f->connect(config));
}

void TestChannels::cleanupTestCase()
{
    m_f.reset();
}

void TestChannels::init()
{
    m_f->sim.setFaults(EncoderFaults());
    m_f->sim.setMemory(board());
    internals(session()).pollTimer().stop();
    flushPortInput(internals(session()).link().descriptor());
    m_f->seams.boxes.clear();
    session().setStatusText(QStringLiteral("before"));
    const QDir dir(m_files.path());
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFileInfo(path(name)).isDir() ? QDir(path(name)).removeRecursively() : QFile::remove(path(name));
    }
    m_f->sim.clearReceived();
}

QList<QByteArray> TestChannels::framesThenMarker()
{
    const std::optional<ExchangeOutcome> marker =
        exchangeNow(internals(session()).exchanges(), EncoderRequests::identify());
    if (!marker || !identityFromReply(marker->reply))
        qWarning("marker exchange unanswered");
    QList<QByteArray> frames = m_f->sim.frames();
    frames.removeLast();
    return frames;
}

QList<QByteArray> TestChannels::restore(const QString &file)
{
    m_f->seams.openFileNames << file;
    session().channels().transfer().restore();
    // A restore that does not end shows as frames that match nothing.
    if (!transferEnded(session()))
        return {"<the restore did not end>"};
    return framesThenMarker();
}

void TestChannels::backupMatchesTheBoard_data()
{
    QTest::addColumn<bool>("poll");
    QTest::addColumn<QByteArray>("staleInput");
    QTest::newRow("quiet port") << false << QByteArray();
    QTest::newRow("unread input before the backup is discarded") << false << QByteArray("MEM 123,99999999\r\nOK\r\n");
    QTest::newRow("status poll between channels") << true << QByteArray();
}

void TestChannels::backupMatchesTheBoard()
{
    QFETCH(bool, poll);
    QFETCH(QByteArray, staleInput);
    const QString file = path("KV284Channels.chn");
    writeFile(file, "an older backup\n");
    if (!staleInput.isEmpty()) {
        m_f->sim.sendRaw(staleInput);
        pollfd port{internals(session()).link().descriptor(), POLLIN, 0};
        QVERIFY(::poll(&port, 1, 5000) == 1);
    }
    if (poll) {
        // Each answer a little late, so that the poll's 300 ms come round during the backup.
        EncoderFaults slow;
        slow.replyDelayMs = 1;
        m_f->sim.setFaults(slow);
        internals(session()).pollTimer().start();
    }
    m_f->seams.saveFileNames << file;
    QStringList shown;
    QObject receiver;
    QObject::connect(&session(), &EncoderSession::statusTextChanged, &receiver,
                     [&](const QString &text) { shown << text; });
    StatusTrail trail(w());
    session().channels().transfer().backup();
    QVERIFY(transferEnded(session()));
    internals(session()).pollTimer().stop();
    // "written" for a second, then the identity again.
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);

    QCOMPARE(fileBytes(file), expectedBackup(board()));
    QList<QByteArray> frames = framesThenMarker();
    if (poll) {
        QVERIFY(frames.contains("S\r"));
        frames.removeAll("S\r");
    }
    QCOMPARE(frames, readFrames());
    QCOMPARE(m_f->seams.boxes.size(), 1);
    QCOMPARE(m_f->seams.boxes[0].kind, QStringLiteral("save"));
    QCOMPARE(m_f->seams.boxes[0].caption, QStringLiteral("Enter backup filename:"));
    QCOMPARE(m_f->seams.boxes[0].text, "KV284Channels.chn|" + kFilter);

    // Each channel's texts in turn. While a channel's frame awaits its reply the event loop runs, so that its
    // "Reading" text may or may not meet a pass; its "Writing" text always does before the next channel starts.
    QStringList expected, expectedShown;
    for (int channel = 0; channel < 1000; ++channel) {
        expected << QStringLiteral("Writing channel #%1 to file ").arg(channel) + file;
        expectedShown << QStringLiteral("Reading channel #%1 from encoder.").arg(channel) << expected.last();
    }
    expected << "Channels file " + file + " written." << internals(session()).identityText();
    expectedShown << expected.mid(1000);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), expectedShown.size(), 5000);
    QCOMPARE(shown, expectedShown);
    QStringList passes = trail.texts;
    passes.removeIf([](const QString &text) { return text.startsWith(QLatin1String("Reading channel #")); });
    QCOMPARE(passes, expected);
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);
}

void TestChannels::backupOfUnansweredChannelThenRestoreAfterBoardRestart()
{
    const QString file = path("KV284Channels.chn");
    m_f->seams.saveFileNames << file;
    {
        // The board says nothing to channel 7, which holds a frequency.
        EachEventPass silenceChannel7([this, file] {
            EncoderFaults faults;
            faults.silent = session().statusText() == QStringLiteral("Writing channel #6 to file ") + file ||
                            session().statusText() == QStringLiteral("Reading channel #7 from encoder.");
            m_f->sim.setFaults(faults);
        });
        // Asked twice, still silent: with no file there before, the operator saves the backup all the same.
        m_f->seams.riskyChoices << true;
        session().channels().transfer().backup();
        QVERIFY(transferEnded(session()));
    }
    QCOMPARE(m_f->seams.texts("saferisky"),
             QStringList{"1 channel did not answer, even when asked again: 7.\nA restore from this backup leaves them "
                         "out.\n\nSave this backup as " +
                         file + "?|Discard|Save"});
    QCOMPARE(fileBytes(file), expectedBackup(board(), {7}));
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);

    // The file back into an erased board, which then restarts from its EEPROM file.
    const QString eeprom = m_eepromDir.filePath("eeprom.txt");
    QFile::remove(eeprom);
    m_f->sim.setMemory(EncoderMemory());
    m_f->sim.clearReceived();
    const QList<QByteArray> frames = restore(file);
    QCOMPARE(frames, (QList<QByteArray>{"W000,07100000\r", "W001,00100000\r", "W500,29999900\r", "W998,21074000\r",
                                        "W999,03573000\r"}));
    QVERIFY(m_f->seams.boxes.size() == 3 && m_f->seams.boxes[2].kind == QStringLiteral("open"));

    EncoderSimulatorOptions options;
    options.eepromPath = eeprom;
    EncoderSimulator restarted(options);
    QString error;
    QVERIFY2(restarted.start(&error), qPrintable(error));
    EncoderMemory expected = board();
    expected.channels[7] = EncoderMemory::kEmptyChannel;
    QVERIFY(restarted.memory().channels == expected.channels);
}

void TestChannels::backupWithMissingChannels_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("the old file is kept by default") << false;
    QTest::newRow("replaced when the operator chooses to") << true;
}

void TestChannels::backupWithMissingChannels()
{
    QFETCH(bool, replace);
    const QString file = path("KV284Channels.chn");
    const QByteArray older = expectedBackup(board());
    writeFile(file, older);
    EncoderFaults faults;
    faults.silentChannels = {5, 6, 700};
    // A record the restore would refuse is asked for again; the second answer is good.
    faults.garbledChannelsOnce = {12};
    m_f->sim.setFaults(faults);
    m_f->seams.saveFileNames << file;
    if (replace)
        m_f->seams.riskyChoices << true;
    session().channels().transfer().backup();
    QVERIFY(transferEnded(session()));

    QCOMPARE(m_f->seams.texts("saferisky"),
             QStringList{"3 channels did not answer, even when asked again: 5, 6, 700.\nA restore from this backup "
                         "leaves them out.\n\nReplace " +
                         file + " with this backup?|Keep the old file|Replace"});
    QCOMPARE(m_f->seams.boxes.last().caption, QStringLiteral("Incomplete backup"));
    QCOMPARE(fileBytes(file), replace ? expectedBackup(board(), {5, 6, 700}) : older);
    QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KV284Channels.chn"});
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(),
                              replace ? internals(session()).identityText()
                                      : "Incomplete backup discarded, channels file " + file + " not changed.",
                              5000);
    const QList<QByteArray> frames = framesThenMarker();
    for (const char *twice : {"M5-\r", "M6-\r", "M12-\r", "M700-\r"})
        QCOMPARE(frames.count(twice), 2);
    QCOMPARE(frames.size(), 1004);
}

void TestChannels::missingChannelsNamedInTheBox()
{
    // Eleven channels whose every record holds a control byte: the box names the first ten and counts the rest.
    const QString file = path("KV284Channels.chn");
    EncoderFaults faults;
    faults.garbledChannels = {3, 990, 991, 992, 993, 994, 995, 996, 997, 998, 999};
    m_f->sim.setFaults(faults);
    m_f->seams.saveFileNames << file;
    session().channels().transfer().backup();
    QVERIFY(transferEnded(session()));
    QCOMPARE(m_f->seams.texts("saferisky"),
             QStringList{"11 channels did not answer, even when asked again: 3, 990, 991, 992, 993, 994, 995, 996, "
                         "997, 998 and 1 more.\nA restore from this backup leaves them out.\n\nSave this backup "
                         "as " +
                         file + "?|Discard|Save"});
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(session().statusText(), "Incomplete backup discarded, channels file " + file + " not written.");
}

void TestChannels::restoreLineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("frames");
    const QList<QByteArray> two{"W010,07100000\r", "W011,14074000\r"};
    QTest::newRow("lf") << QByteArray("010,07100000\n011,14074000\n") << two;
    QTest::newRow("cr lf") << QByteArray("010,07100000\r\n011,14074000\r\n") << two;
    QTest::newRow("cr") << QByteArray("010,07100000\r011,14074000\r") << two;
    QTest::newRow("last line without terminator") << QByteArray("010,07100000\n011,14074000") << two;
    QTest::newRow("mixed, last cr lf without lf")
        << QByteArray("010,07100000\r\n011,14074000\r012,21074000\n013,28074000\r")
        << QList<QByteArray>{"W010,07100000\r", "W011,14074000\r", "W012,21074000\r", "W013,28074000\r"};
    QTest::newRow("fewer lines out of order, blank lines between")
        << QByteArray("500,07100000\n\n\r\n010,14074000\n") << QList<QByteArray>{"W500,07100000\r", "W010,14074000\r"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
}

void TestChannels::restoreLineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, frames);
    m_f->sim.setMemory(EncoderMemory());
    writeFile(path("ends.chn"), file);
    QCOMPARE(restore(path("ends.chn")), frames);
    const EncoderMemory board = m_f->sim.memory();
    for (const QByteArray &frame : frames)
        QCOMPARE(board.channels[frame.mid(1, 3).toInt()], frame.mid(5, 8).toInt());
    QVERIFY(m_f->seams.texts("message").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);
}

void TestChannels::restoreStatusTexts()
{
    const QString file = path("texts.chn");
    writeFile(file, "012,14074000\n013[empty]\n\nab\n");
    m_f->seams.openFileNames << file;
    StatusTrail trail(w());
    session().channels().transfer().restore();
    QVERIFY(transferEnded(session()));
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);
    QCOMPARE(trail.texts, (QStringList{
                              "Reading channel #012 from file " + file,
                              "Writing channel #012 to encoder",
                              "Reading channel #013 from file " + file,
                              "Skipping empty channel #013",
                              "Reading channel # from file " + file,
                              "Skipping empty channel #",
                              "Reading channel #ab from file " + file,
                              "Writing channel #ab to encoder",
                              "Channels file " + file + " written.",
                              internals(session()).identityText(),
                          }));
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);
    QCOMPARE(m_f->seams.boxes.size(), 1);
    QCOMPARE(m_f->seams.boxes[0].kind, QStringLiteral("open"));
    QCOMPARE(m_f->seams.boxes[0].caption, QStringLiteral("Enter filename to restore:"));
    QCOMPARE(m_f->seams.boxes[0].text, kFilter);
}

void TestChannels::restoreSendsOddBytesUnchanged()
{
    // Control bytes and lines over 1 KiB are refused (restoreRefusesFileBeforeSending); all else goes out.
    const QByteArray high("\xff\xfe\x80\xa0 ~end", 9);
    const QByteArray longest(1024, 'x');
    const QString file = path("odd.chn");
    writeFile(file, high + "\r\n" + longest + "\n7\n");
    const QList<QByteArray> frames = restore(file);
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0], "W" + high + "\r");
    QCOMPARE(frames[1], "W" + longest + "\r");
    QCOMPARE(frames[2], QByteArray("W7\r"));
    QVERIFY(m_f->seams.texts("message").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);
}

void TestChannels::cancelledDialogTouchesNothing_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("backup") << true;
    QTest::newRow("restore") << false;
}

void TestChannels::cancelledDialogTouchesNothing()
{
    QFETCH(bool, backup);
    writeFile(path("KV284Channels.chn"), "an older backup\n");
    const auto before = snapshot(m_files.path());
    backup ? session().channels().transfer().backup() : session().channels().transfer().restore();
    QVERIFY(!session().channels().transfer().running());
    QVERIFY(framesThenMarker().isEmpty());
    QCOMPARE(snapshot(m_files.path()), before);
    QCOMPARE(m_f->seams.boxes.size(), 1);
    QCOMPARE(m_f->seams.boxes[0].kind, backup ? QStringLiteral("save") : QStringLiteral("open"));
    QCOMPARE(session().statusText(), QStringLiteral("before"));
    QCOMPARE(itemStates(w()), kConnectedItems);
}

void TestChannels::backupTargetThatCannotBeCreated_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("needsNonRoot");
    QTest::newRow("target is a directory") << "backup.chn" << false;
    QTest::newRow("parent is a regular file") << "plain/KV284Channels.chn" << false;
    QTest::newRow("read-only directory") << "readonly/KV284Channels.chn" << true;
}

void TestChannels::backupTargetThatCannotBeCreated()
{
    QFETCH(QString, target);
    QFETCH(bool, needsNonRoot);
    if (needsNonRoot && ::geteuid() == 0)
        QSKIP("the superuser writes into a read-only directory");
    QVERIFY(QDir(m_files.path()).mkdir("backup.chn"));
    writeFile(path("backup.chn/inside"), "kept\n");
    writeFile(path("plain"), "a plain file\n");
    QVERIFY(QDir(m_files.path()).mkdir("readonly"));
    writeFile(path("readonly/KV284Channels.chn"), "an older backup\n");
    QVERIFY(QFile::setPermissions(path("readonly"), QFile::ReadOwner | QFile::ExeOwner));
    const auto before = snapshot(m_files.path());

    m_f->seams.saveFileNames << path(target);
    session().channels().transfer().backup();
    QCOMPARE(snapshot(m_files.path()), before);
    QCOMPARE(m_f->seams.texts("message"), QStringList{"Error writing channel file " + path(target)});
    QCOMPARE(session().statusText(), QStringLiteral("before"));
    QVERIFY(framesThenMarker().isEmpty());
    QCOMPARE(itemStates(w()), kConnectedItems);
}

void TestChannels::backupWriteFailureKeepsOldFile()
{
    // A file size limit makes the writes fail as a full disk would, after the first few lines.
    const QString file = path("KV284Channels.chn");
    writeFile(file, "an older backup\n");
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2048;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    m_f->seams.saveFileNames << file;
    session().channels().transfer().backup();
    const bool ended = transferEnded(session());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    QVERIFY(ended);

    QCOMPARE(fileBytes(file), QByteArray("an older backup\n"));
    QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KV284Channels.chn"});
    QCOMPARE(m_f->seams.texts("message"), QStringList{"Error writing channel file " + file});
    // No end message: the last progress text stays.
    QCOMPARE(session().statusText(), "Writing channel #999 to file " + file);
    QCOMPARE(itemStates(w()), kConnectedItems);
}

void TestChannels::restoreRefusesFileBeforeSending_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString refused = QStringLiteral("Channels file %1 not restored: ");
    QTest::newRow("missing file") << "missing.chn" << Entry::Missing << QByteArray() << "Error reading channel file %1";
    QTest::newRow("2 MiB of channel lines")
        << "big.chn" << Entry::File << channelLines(2048 * 1024) << refused + "it is larger than 1 MiB";
    QTest::newRow("5 KiB line after a good one")
        << "long.chn" << Entry::File << "000,07100000\n" + QByteArray(5 * 1024, '7') + "\n"
        << refused + "line 2 is longer than 1024 bytes";
    QTest::newRow("NUL byte after a blank line")
        << "nul.chn" << Entry::File << QByteArray("000,07100000\r\n\r\n002,0") + '\0' + "7100000\r\n"
        << refused + "line 3 holds a control byte";
    QTest::newRow("directory") << "folder.chn" << Entry::Directory << QByteArray()
                               << refused + "it is not a regular file";
    QTest::newRow("FIFO with a writer waiting")
        << "fifo.chn" << Entry::Fifo << QByteArray() << refused + "it is not a regular file";
    QTest::newRow("device") << "/dev/zero" << Entry::Device << QByteArray() << refused + "it is not a regular file";
}

void TestChannels::restoreRefusesFileBeforeSending()
{
    QFETCH(QString, name);
    QFETCH(Entry, entry);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString file = entry == Entry::Device ? name : path(name);
    if (entry == Entry::File)
        writeFile(file, bytes);
    if (entry == Entry::Directory)
        QVERIFY(QDir(m_files.path()).mkdir(name));
    std::unique_ptr<FifoWithWriter> fifo;
    if (entry == Entry::Fifo) {
        fifo = std::make_unique<FifoWithWriter>(file);
        QVERIFY(fifo->made());
    }
    QList<QByteArray> frames;
    {
        // Should a restore start anyway, it is stopped at its first channel, so that a wrong outcome shows as
        // a failure and not as a test that runs for hours.
        EachEventPass stopAnyRestore([this] {
            if (TransferProgress *progress = transferProgress(w()); progress && progress->isVisible())
                progress->cancelButton()->click();
        });
        frames = restore(file);
    }
    fifo.reset();
    QCOMPARE(frames, QList<QByteArray>{});
    QCOMPARE(m_f->seams.texts("message"), QStringList{text.arg(file)});
    QCOMPARE(m_f->seams.boxes.last().caption, w().windowTitle());
    QCOMPARE(session().statusText(), QStringLiteral("before"));
    QCOMPARE(itemStates(w()), kConnectedItems);
}

void TestChannels::transferLocksItemsAndShowsProgress_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("whenText");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("count");
    QTest::newRow("backup") << true << "Writing channel #500 to file " + path("KV284Channels.chn") << 501 << 1000;
    QTest::newRow("restore") << false << QStringLiteral("Writing channel #003 to encoder") << 3 << 4;
}

void TestChannels::transferLocksItemsAndShowsProgress()
{
    QFETCH(bool, backup);
    QFETCH(QString, whenText);
    QFETCH(int, done);
    QFETCH(int, count);
    const QString file = path("KV284Channels.chn");
    writeFile(file, "001,07100000\n002[empty]\n003,14074000\n004,21074000");
    bool seen = false;
    ItemStates during{};
    bool barShown = false, cancelShown = false, textClear = false;
    int value = -1, maximum = -1;
    QString barText;
    {
        EachEventPass check([&] {
            if (seen || session().statusText() != whenText)
                return;
            seen = true;
            during = itemStates(w());
            TransferProgress *progress = transferProgress(w());
            barShown = progress && progress->isVisible() && progress->bar()->isVisible();
            cancelShown = progress && progress->cancelButton()->isVisible();
            value = progress ? progress->bar()->value() : -1;
            maximum = progress ? progress->bar()->maximum() : -1;
            barText = progress ? progress->bar()->text() : QString();
            textClear = progress && w().statusLine()->contentsRect().right() < progress->geometry().left();
            // Neither a second transfer nor the locked items start anything now.
            session().channels().transfer().backup();
            session().channels().transfer().restore();
            w().menus().disconnectEncoder->trigger();
            w().menus().initEeprom->trigger();
        });
        (backup ? m_f->seams.saveFileNames : m_f->seams.openFileNames) << file;
        backup ? session().channels().transfer().backup() : session().channels().transfer().restore();
        QVERIFY(transferEnded(session()));
    }
    QVERIFY(seen);
    QCOMPARE(during, kTransferItems);
    QVERIFY(barShown);
    QVERIFY(cancelShown);
    QVERIFY(textClear);
    QCOMPARE(value, done);
    QCOMPARE(maximum, count);
    QCOMPARE(barText, QStringLiteral("%1 / %2").arg(done).arg(count));
    QCOMPARE(m_f->seams.boxes.size(), 1);
    QVERIFY(internals(session()).radio().connected);
    QTRY_COMPARE_WITH_TIMEOUT(session().statusText(), internals(session()).identityText(), 5000);

    QCOMPARE(itemStates(w()), kConnectedItems);
    QVERIFY(!transferProgress(w())->isVisible());
    QCOMPARE(w().statusLine()->contentsMargins(), QMargins());
}

void TestChannels::stoppedBackupKeepsOldFile_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("esc") << true;
}

void TestChannels::stoppedBackupKeepsOldFile()
{
    QFETCH(bool, escape);
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    const QString file = path("KV284Channels.chn");
    writeFile(file, "an older backup\n");
    m_f->seams.saveFileNames << file;
    {
        EachEventPass stopAt10([&] {
            if (session().statusText() != "Writing channel #10 to file " + file)
                return;
            if (escape)
                QTest::keyClick(&w(), Qt::Key_Escape);
            else
                transferProgress(w())->cancelButton()->click();
        });
        session().channels().transfer().backup();
        QVERIFY(transferEnded(session()));
    }
    QCOMPARE(fileBytes(file), QByteArray("an older backup\n"));
    QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KV284Channels.chn"});
    QCOMPARE(framesThenMarker(), readFrames().mid(0, 11));
    QCOMPARE(session().statusText(), "Backup stopped, channels file " + file + " not changed.");
    QVERIFY(m_f->seams.texts("message").isEmpty());
    QCOMPARE(itemStates(w()), kConnectedItems);
    QVERIFY(!transferProgress(w())->isVisible());
}

void TestChannels::stoppedRestoreSaysHowMany_data()
{
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("text");
    QTest::newRow("after writing a channel")
        << "Writing channel #003 to encoder" << 3 << "Restore stopped after 3 channels";
    QTest::newRow("while skipping") << "Skipping empty channel #001" << 1 << "Restore stopped after 1 channel";
    QTest::newRow("before the first") << "Reading channel #000 from file " + path("stop.chn") << 1
                                      << "Restore stopped after 1 channel";
}

void TestChannels::stoppedRestoreSaysHowMany()
{
    QFETCH(QString, stopAt);
    QFETCH(int, written);
    QFETCH(QString, text);
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w()));
    const QList<QByteArray> lines{"000,07000000", "001[empty]", "002,07100000", "003,07200000", "004,07300000"};
    writeFile(path("stop.chn"), lines.join('\n') + '\n');
    m_f->sim.setMemory(EncoderMemory());
    QList<QByteArray> frames;
    {
        EachEventPass stop([&] {
            if (session().statusText() == stopAt)
                QTest::keyClick(&w(), Qt::Key_Escape);
        });
        frames = restore(path("stop.chn"));
    }
    QList<QByteArray> sent{"W000,07000000\r", "W002,07100000\r", "W003,07200000\r"};
    QCOMPARE(frames, sent.mid(0, written));
    QCOMPARE(session().statusText(), text);
    QCOMPARE(m_f->sim.memory().channels[4], EncoderMemory::kEmptyChannel);
    QVERIFY(m_f->seams.texts("message").isEmpty());
    QCOMPARE(itemStates(w()), kConnectedItems);
}

void TestChannels::lostPortEndsTheBackup_data()
{
    QTest::addColumn<bool>("pollFindsIt");
    QTest::newRow("found by the next channel's frame") << false;
    // The next channel's frame waits behind the poll and is cancelled when the poll finds the port gone.
    QTest::newRow("found by a poll ahead of the next channel") << true;
}

void TestChannels::lostPortEndsTheBackup()
{
    QFETCH(bool, pollFindsIt);
    // A window of its own: the board is unplugged for good.
    SimWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    const QString file = path("KV284Channels.chn");
    writeFile(file, "an older backup\n");
    f.sim.clearReceived();
    f.seams.saveFileNames << file;
    {
        EachEventPass unplug([&] {
            if (f.session().statusText() != "Writing channel #5 to file " + file || f.sim.unplugged())
                return;
            if (pollFindsIt)
                internals(f.session()).pollStatus();
            f.sim.unplug();
        });
        f.session().channels().transfer().backup();
        QVERIFY(transferEnded(f.session()));
    }
    // The backup ends by itself at the first frame that cannot be sent, not after 1000 empty channels, and
    // the box blames the port, not the file.
    QCOMPARE(f.seams.texts("message"), QStringList{"Encoder not reachable on " + QString::fromUtf8(f.sim.portPath()) +
                                                   "; channels file " + file + " not changed."});
    // The status line says what happened to the port, and the program waits for it to come back.
    QCOMPARE(f.session().statusText(), "Encoder unplugged from " + QString::fromUtf8(f.sim.portPath()) +
                                           "; waiting for it to come back (Encoder, Disconnect to stop)");
    QVERIFY(internals(f.session()).waitingForEncoder());
    QCOMPARE(fileBytes(file), QByteArray("an older backup\n"));
    QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KV284Channels.chn"});
    QCOMPARE(itemStates(*f.w), kAwayItems);
    QCOMPARE(f.sim.frames().mid(0, 6), readFrames().mid(0, 6));
}

void TestChannels::lostPortEndsTheRestore()
{
    // A window of its own: the board is unplugged for good after the third channel.
    SimWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    QByteArray lines;
    for (int channel = 0; channel < 20; ++channel)
        lines += QByteArray::number(100 + channel) + ",07074000\n";
    const QString file = path("restore.chn");
    writeFile(file, lines);
    f.seams.openFileNames << file;
    {
        EachEventPass unplug([&] {
            if (f.session().statusText() == "Writing channel #103 to encoder" && !f.sim.unplugged())
                f.sim.unplug();
        });
        f.session().channels().transfer().restore();
        QVERIFY(transferEnded(f.session()));
    }
    // It ends at the first channel that cannot be sent, and does not tell a success. Channel 103's frame may
    // still have gone out before the simulator's side closed.
    const QString stopped =
        "Encoder not reachable on " + QString::fromUtf8(f.sim.portPath()) + "; restore stopped after ";
    const QStringList boxes = f.seams.texts("message");
    QVERIFY2(boxes == QStringList{stopped + "3 channels"} || boxes == QStringList{stopped + "4 channels"},
             qPrintable(boxes.join('|')));
    QVERIFY(internals(f.session()).waitingForEncoder());
    QCOMPARE(f.session().statusText(), "Encoder unplugged from " + QString::fromUtf8(f.sim.portPath()) +
                                           "; waiting for it to come back (Encoder, Disconnect to stop)");
    QVERIFY(!f.session().channels().transfer().running());
}

void TestChannels::exitDuringTransfer_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("how");
    QTest::newRow("backup, file exit") << true << "exit";
    QTest::newRow("backup, window closed") << true << "close";
    QTest::newRow("restore, file exit") << false << "exit";
    QTest::newRow("restore, abort in an error report") << false << "abort";
}

void TestChannels::exitDuringTransfer()
{
    QFETCH(bool, backup);
    QFETCH(QString, how);
    SimWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    const QString file = path("KV284Channels.chn");
    writeFile(file, "000,07000000\n001,07100000\n002,07200000\n");
    const QByteArray before = fileBytes(file);
    f.sim.clearReceived();
    const QString stopAt =
        backup ? "Writing channel #1 to file " + file : QStringLiteral("Writing channel #001 to encoder");
    (backup ? f.seams.saveFileNames : f.seams.openFileNames) << file;
    f.seams.errorReportGoesOn = false;
    bool stillShown = false;
    {
        EachEventPass exitAt([&] {
            if (f.session().statusText() != stopAt)
                return;
            if (how == QLatin1String("exit"))
                f.w->menus().exit->trigger();
            else if (how == QLatin1String("close"))
                f.w->close();
            else
                internals(f.session()).reportError(QStringLiteral("a poll's error"));
            stillShown = f.w->isVisible();
        });
        backup ? f.session().channels().transfer().backup() : f.session().channels().transfer().restore();
        // The end comes from the event loop, once the current channel is done.
        QVERIFY(QTest::qWaitFor([&] { return !f.session().channels().transfer().running(); }, 60000));
    }
    // The program ends after the transfer.
    QCOMPARE(f.seams.exitStatus, std::optional<int>(0));
    QVERIFY(stillShown);
    QCOMPARE(fileBytes(file), before);
    QVERIFY(f.sim.waitUntilClosed(5s));
    if (backup)
        QCOMPARE(f.sim.frames(), readFrames().mid(0, 2));
    else
        QCOMPARE(f.sim.frames(), (QList<QByteArray>{"W000,07000000\r", "W001,07100000\r"}));
}

void TestChannels::disconnectDuringTransferIsRefused_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("at");
    const QString file = path("KV284Channels.chn");
    QTest::newRow("backup, between channels") << true << "Writing channel #5 to file " + file;
    QTest::newRow("backup, while a channel's reply is awaited")
        << true << QStringLiteral("Reading channel #5 from encoder.");
    QTest::newRow("restore, while a channel is written") << false << QStringLiteral("Writing channel #002 to encoder");
}

void TestChannels::disconnectDuringTransferIsRefused()
{
    QFETCH(bool, backup);
    QFETCH(QString, at);
    SlowTransfer t(path("KV284Channels.chn"), 5);
    QVERIFY(t.ready);
    t.f.sim.setMemory(board());
    bool tried = false;
    // The menu item is greyed out; the session refuses the Disconnect all the same.
    QVERIFY(t.run(backup, [&] {
        if (!tried && t.f.session().statusText() == at) {
            tried = true;
            QVERIFY(!t.f.w->menus().disconnectEncoder->isEnabled());
            t.f.session().disconnectEncoder();
        }
    }));
    QVERIFY(tried);
    // The transfer ran to its end on the open port.
    QVERIFY(internals(t.f.session()).radio().connected);
    QCOMPARE(internals(t.f.session()).connectionState(), ConnectionState::Connected);
    QVERIFY(t.f.seams.texts("message").isEmpty());
    QCOMPARE(itemStates(*t.f.w), kConnectedItems);
    if (backup) {
        QCOMPARE(fileBytes(t.file), expectedBackup(board()));
        QCOMPARE(t.f.sim.frames(), readFrames());
    } else {
        QCOMPARE(t.f.sim.frames().size(), 10);
        QCOMPARE(t.f.sim.memory().channels[9], 7074000);
    }
}

void TestChannels::portClosedUnderTransfer_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("text");
    const QString file = path("KV284Channels.chn");
    const QString backupStopped = "Backup stopped, channels file " + file + " not changed.";
    QTest::newRow("backup, between channels") << true << "Writing channel #5 to file " + file << 6 << backupStopped;
    QTest::newRow("backup, while a channel's reply is awaited")
        << true << QStringLiteral("Reading channel #5 from encoder.") << 6 << backupStopped;
    // The frame in flight went out: it counts.
    QTest::newRow("restore, while a channel is written") << false << QStringLiteral("Writing channel #002 to encoder")
                                                         << 3 << QStringLiteral("Restore stopped after 3 channels");
}

void TestChannels::portClosedUnderTransfer()
{
    QFETCH(bool, backup);
    QFETCH(QString, at);
    QFETCH(int, frames);
    QFETCH(QString, text);
    SlowTransfer t(path("KV284Channels.chn"), 50);
    QVERIFY(t.ready);
    SimWindow &f = t.f;
    const QByteArray &lines = t.lines;
    const QString &file = t.file;
    // The port closes under the transfer, as at the end of the program.
    bool closed = false;
    QVERIFY(t.run(backup, [&] {
        if (!closed && f.session().statusText() == at) {
            closed = true;
            internals(f.session()).connection().close();
        }
    }));
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Closed);
    QCOMPARE(fileBytes(file), lines);
    QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KV284Channels.chn"});
    QCOMPARE(f.session().statusText(), text);
    QVERIFY(f.seams.texts("message").isEmpty());
    QCOMPARE(itemStates(*f.w), kDisconnectedItems);
    QVERIFY(!transferProgress(*f.w)->isVisible());
    QList<QByteArray> sent = readFrames().mid(0, frames);
    if (!backup) {
        sent.clear();
        for (int channel = 0; channel < frames; ++channel)
            sent << "W00" + QByteArray::number(channel) + ",07074000\r";
    }
    // Nothing after the channel under way; a frame in flight may be lost with the closing of the port.
    const QList<QByteArray> received = f.sim.frames();
    QVERIFY2(received == sent || received == sent.mid(0, frames - 1), received.join(' ').constData());
}

void TestChannels::windowAndClientsGoOnDuringARestore()
{
    // A window of its own, whose server listens on a port that nothing else uses.
    SimWindow f;
    const quint16 port = freePort();
    internals(f.session()).server().setPort(port);
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    // Twenty channels, each with the board's 200 ms to store it: seconds in all.
    QByteArray lines;
    QList<QByteArray> written;
    for (int channel = 100; channel < 120; ++channel) {
        lines += QByteArray::number(channel) + ",07074000\n";
        written << "W" + QByteArray::number(channel) + ",07074000\r";
    }
    const QString file = path("restore.chn");
    writeFile(file, lines);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(QTest::qWaitFor([&] { return internals(f.session()).radio().clientCount == 1; }, 10000));
    const QByteArray frequency = QByteArray::number(internals(f.session()).radio().vfoFrequency);
    f.sim.clearReceived();

    // The ticks while one text stays in the status line: a channel's 200 ms pass with the timer going on.
    int ticks = 0;
    int ticksOnOneText = 0;
    int mostTicksOnOneText = 0;
    QString lastText;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!f.session().channels().transfer().running())
            return;
        ++ticks;
        ticksOnOneText = f.session().statusText() == lastText ? ticksOnOneText + 1 : 1;
        lastText = f.session().statusText();
        mostTicksOnOneText = std::max(mostTicksOnOneText, ticksOnOneText);
    });
    tick.start(20);
    f.seams.openFileNames << file;
    f.session().channels().transfer().restore();
    QVERIFY(f.session().channels().transfer().running());
    // get_freq, then set_freq: both answered while the restore goes on.
    client.write("f\nF 14074000\n");
    QByteArray answer;
    bool runningWhenAnswered = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            answer += client.readAll();
            runningWhenAnswered = f.session().channels().transfer().running();
            return answer.count('\n') >= 2;
        },
        30000));
    QVERIFY(runningWhenAnswered);
    QCOMPARE(answer, frequency + "\nRPRT 0\n");
    QVERIFY(transferEnded(f.session()));
    // The timer ran all along (about 200 ticks in the four seconds, ten in each channel's 200 ms; a busy machine
    // gets fewer), not only between channels.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY2(mostTicksOnOneText >= 3, qPrintable(QString::number(mostTicksOnOneText)));
    // The "F" went out between two channels, not after the last.
    QList<QByteArray> frames = f.sim.frames();
    const qsizetype setFreq = frames.indexOf("F14074000\r");
    QVERIFY2(setFreq > 0 && setFreq < frames.size() - 1, qPrintable(QString::number(setFreq)));
    frames.removeAt(setFreq);
    QCOMPARE(frames, written);
    QVERIFY(f.seams.texts("message").isEmpty());
    QCOMPARE(f.sim.memory().channels[119], 7074000);
}

QTEST_MAIN(TestChannels)
#include "tst_channels.moc"
