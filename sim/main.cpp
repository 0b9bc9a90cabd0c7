// SPDX-License-Identifier: GPL-3.0-or-later
// kv284sim: the simulated encoder on a pseudo-terminal, for running and testing the program without the
// board.
#include "encodersim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// The text --help prints, a raw string so that quotes and line breaks go out as typed. It repeats
// by hand what the option table and the firmware's commands do, so a change to either has to be
// made here too.
const char *const Description = R"(Simulated Quelvan KV284 Encoder on a pseudo-terminal.

Prints the device path of the port on its first line of output; point the program's
serial port at it (or at the --link name). Runs until interrupted (Ctrl+C, SIGTERM)
or until it is unplugged (--unplug-after), unless --replug-after plugs it back in:
then the --link name points to a new device and the board restarts as usual when
the program opens it. Unplugging and plugging back in are told on standard error.

Like the board it restarts when the port is opened (--restart-ms) and ignores input
meanwhile. Commands end with CR; each answer is its line, CR LF, "OK", CR LF:
  R           "RRR " and the identity
  S           status reply, e.g. S0F07100000M012:07100000Z1U0B0L1P00005000
              (an empty channel shows :--------)
  Fn          set the VFO to n Hz (VFO mode), status reply
  Mn          select channel n (memory mode), status reply
  Mn-         channel record "MEM 012,07100000", empty "MEM 012,[empty]"
  Wn          store the VFO frequency in channel n, status reply
  W012,07100000
              store a backup line (a line with "[" empties the channel)
  EEE         erase all channels and options, status reply
  U0/U1 Z0/Z1 B0/B1 L0/L1 Pn
              USA number format, zero suppression, blinking cursor,
              backlight, programmable step; status reply
Anything else answers "ERR". Channels and options are written to the --eeprom
file on every change and read from it at start.)";

// The widest frequency a status field holds.
constexpr int kMaxFrequency = 99999999;

// Default values mean success, which is why applyPresets() can end with an empty initializer;
// error is filled only together with ok = false.
struct Preset {
    bool ok = true;
    QString error;
};

// Applies --vfo, --memory, --channel and --option on top of what the EEPROM file gave.
Preset applyPresets(const QCommandLineParser &parser, EncoderMemory &memory)
{
    const auto bad = [](const QString &text) { return Preset{false, text}; };
    bool ok = true;
    // Text that is no number makes toInt() return 0 with ok false, so ok is checked besides the
    // range. The memory is changed before the check; main() passes a copy and drops it on a
    // refusal, so a bad value does not reach the board.
    if (parser.isSet("vfo")) {
        memory.vfoFrequency = parser.value("vfo").toInt(&ok);
        if (!ok || memory.vfoFrequency < 0 || memory.vfoFrequency > kMaxFrequency)
            return bad("--vfo needs a frequency in Hz, at most eight digits");
    }
    // Choosing a channel also switches to memory mode, whatever --vfo gave; the VFO frequency set
    // above stays beside it.
    if (parser.isSet("memory")) {
        memory.memoryNumber = parser.value("memory").toInt(&ok);
        memory.memoryMode = true;
        if (!ok || memory.memoryNumber < 0 || memory.memoryNumber >= EncoderMemory::kChannelCount)
            return bad("--memory needs a channel number 0 to 999");
    }
    // Taken in the order given, so the last of two presets for one channel wins. value() yields an
    // empty text for a missing part, which toInt() refuses: "12" fails on its frequency,
    // "12=7100000=1" on its three parts, and "12=7100000" stores 7100000 in channel 12. The range
    // must be checked before channels is indexed.
    for (const QString &preset : parser.values("channel")) {
        const QStringList parts = preset.split('=');
        bool channelOk = false;
        bool frequencyOk = false;
        const int channel = parts.value(0).toInt(&channelOk);
        const int frequency = parts.value(1).toInt(&frequencyOk);
        if (parts.size() != 2 || !channelOk || !frequencyOk || channel < 0 || channel >= EncoderMemory::kChannelCount ||
            frequency < 0 || frequency > kMaxFrequency)
            return bad("--channel needs N=HZ with N from 0 to 999 and HZ of at most eight digits: " + preset);
        memory.channels[channel] = frequency;
    }
    for (const QString &option : parser.values("option")) {
        const QByteArray command = option.toLatin1();
        // The firmware's own executeCommand() makes the change, so a preset follows the rules of a
        // command from the port. The letter is tested first and stops the evaluation: without
        // that, "EEE" would be carried out here as well. The test for an empty text must precede
        // at(0).
        if (command.isEmpty() || !QByteArray("UZBLP").contains(command.at(0)) ||
            executeCommand(memory, command, {}).line == "ERR")
            return bad("--option needs U0, U1, Z0, Z1, B0, B1, L0, L1 or P followed by a step: " + option);
    }
    return {};
}

// A whole number option of at least 0; exits with a message when it is something else.
int number(const QCommandLineParser &parser, const char *name, int fallback)
{
    // The fallback comes back unchecked, so a caller can pass a value the option itself refuses:
    // -1 for --replug-after means it was not given, while a typed 0 means no pause.
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0) {
        // Ending the process right here works because main() reads its numbers before it starts
        // the simulator, so there is no link or thread to clear up yet.
        std::fprintf(stderr, "kv284sim: --%s needs a whole number of at least 0\n", name);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kv284sim");
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    parser.addHelpOption();
    parser.addOptions({
        {"link", "Keep a symbolic link to the port at <path> (removed at exit).", "path"},
        {"eeprom", "Keep channels and options in <file> across runs.", "file"},
        {"restart-ms", "Restart time after the port is opened (default 1000).", "ms"},
        {"vfo", "Start with the VFO at <hz>.", "hz"},
        {"memory", "Start in memory mode on channel <n>.", "n"},
        {"channel", "Preset channel N to HZ (repeatable), after the EEPROM file is read.", "N=HZ"},
        {"option", "Preset an option as its command would: U1, Z0, B1, L0, P1000 ... (repeatable).", "cmd"},
        {"identity", "Identity after \"RRR \" (default \"Quelvan KV284 Encoder fw 1.2\"; may be empty).", "text"},
        {"verbose", "Log every command and answer on standard error."},
        {"silent", "Fault: read everything, answer nothing."},
        {"answer-r-from", "Fault: leave the first n-1 \"R\" after each opening unanswered.", "n"},
        {"lowercase-ok", "Fault: end answers with \"ok\" instead of \"OK\"."},
        {"stray-crlf", "Fault: send a CR LF in front of every answer."},
        {"ok-only", "Fault: send only the \"OK\" line, without the answer line."},
        {"ok-delay", "Fault: send the \"OK\" line <ms> after the answer line.", "ms"},
        {"reply-delay", "Fault: answer each command <ms> late.", "ms"},
        {"malformed-frequency", "Fault: the status reply's VFO field one digit short (F7100000M...)."},
        {"silent-channel", "Fault: leave reads of channel <n>'s record unanswered (repeatable).", "n"},
        {"stuck-channel", "Fault: \"W\" into channel <n> answers as usual and stores nothing (repeatable).", "n"},
        {"unplug-after",
         "Fault: after <n> exchanges the next byte finds the board unplugged (port and link gone); then exit, or "
         "with --replug-after plug back in and count <n> exchanges afresh.",
         "n"},
        {"replug-after",
         "With --unplug-after and --link: plug back in <ms> after each unplug, on a new device at the same link.",
         "ms"},
    });
    parser.process(app);

    EncoderSimulatorOptions options;
    options.linkPath = parser.value("link");
    options.eepromPath = parser.value("eeprom");
    options.restartMs = number(parser, "restart-ms", options.restartMs);
    if (parser.isSet("identity"))
        options.identity = parser.value("identity").toLatin1();
    // The simulator would otherwise keep every byte for received() and frames(), which nothing
    // here calls, and grow through a long run.
    options.recordInput = false;
    options.verbose = parser.isSet("verbose");
    EncoderFaults &faults = options.faults;
    faults.silent = parser.isSet("silent");
    faults.answerRFrom = number(parser, "answer-r-from", faults.answerRFrom);
    faults.lowerCaseOk = parser.isSet("lowercase-ok");
    faults.strayLineEnd = parser.isSet("stray-crlf");
    faults.okOnly = parser.isSet("ok-only");
    faults.okDelayMs = number(parser, "ok-delay", 0);
    faults.replyDelayMs = number(parser, "reply-delay", 0);
    faults.malformedFrequency = parser.isSet("malformed-frequency");
    for (const QString &channel : parser.values("silent-channel"))
        faults.silentChannels << channel.toInt();
    for (const QString &channel : parser.values("stuck-channel"))
        faults.stuckChannels << channel.toInt();
    faults.unplugAfter = number(parser, "unplug-after", 0);
    const int unplugAfter = faults.unplugAfter;
    const int replugAfterMs = number(parser, "replug-after", -1);
    if (replugAfterMs >= 0 && options.linkPath.isEmpty()) {
        std::fprintf(stderr, "kv284sim: --replug-after needs --link: the device changes at every plugging in, the "
                             "link is the name that stays\n");
        return 2;
    }
    if (replugAfterMs >= 0 && unplugAfter == 0) {
        std::fprintf(stderr, "kv284sim: --replug-after needs --unplug-after with at least 1 exchange\n");
        return 2;
    }

    // Signals are taken by this thread alone; the simulator's thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, signal);
    // Has to come before start(), which makes the thread. A signal delivered to a thread that does
    // not block it would end the process by default, without the stop() that removes the link.
    // While blocked it stays pending, so a Ctrl+C during start is still found by the loop below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    EncoderSimulator simulator(options);
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "kv284sim: %s\n", qPrintable(error));
        return 1;
    }
    // The presets go in after start(), since loading the EEPROM file there would replace the
    // channels and options. They are in place before the port's path is printed, so a script that
    // waits for that line finds the board already preset.
    EncoderMemory memory = simulator.memory();
    const Preset preset = applyPresets(parser, memory);
    if (!preset.ok) {
        std::fprintf(stderr, "kv284sim: %s\n", qPrintable(preset.error));
        return 2;
    }
    simulator.setMemory(memory);
    std::printf("%s\n", simulator.portPath().constData());
    // Standard output into a pipe is buffered in blocks; without the flush a script would not get
    // the path while the simulator runs.
    std::fflush(stdout);

    const QByteArray link = options.linkPath.toLocal8Bit();
    const timespec noWait{0, 0};
    const int pauseMs = std::max(replugAfterMs, 0);
    // Whole seconds, and the rest as nanoseconds, which must stay below one second: 1500 ms
    // becomes 1 s and 500000000 ns.
    const timespec replugPause{pauseMs / 1000, long(pauseMs % 1000) * 1000 * 1000};
    // The unplug is waited for on the simulator, the signals looked for between the waits.
    while (sigtimedwait(&stopSignals, nullptr, &noWait) < 0) {
        // Up to 100 ms pass here before the signals are looked at again, which bounds how long a
        // Ctrl+C goes unnoticed.
        if (!simulator.waitUntilUnplugged(100ms))
            continue;
        if (link.isEmpty())
            std::fprintf(stderr, "kv284sim: unplugged\n");
        else
            std::fprintf(stderr, "kv284sim: unplugged, %s removed\n", link.constData());
        // The pause itself waits on the signals: a result of 0 or more is a signal that arrived
        // and ends the run, -1 after the full pause goes on to plug back in. Without
        // --replug-after the first unplug ends the run.
        if (replugAfterMs < 0 || sigtimedwait(&stopSignals, nullptr, &replugPause) >= 0)
            break;
        // No exchange happens while unplugged, so the next plugging in gets its full count.
        EncoderFaults next = simulator.faults();
        // exchanges() counts on across a replug, so the limit moves with it: with --unplug-after 5
        // the first unplug comes after 5 exchanges and the next limit is 5 + 5 = 10. It must be
        // set before replug(), or the first byte would unplug the board again.
        next.unplugAfter = simulator.exchanges() + unplugAfter;
        simulator.setFaults(next);
        if (!simulator.replug(&error)) {
            std::fprintf(stderr, "kv284sim: cannot plug back in: %s\n", qPrintable(error));
            simulator.stop();
            return 1;
        }
        std::fprintf(stderr, "kv284sim: plugged back in, %s -> %s\n", link.constData(),
                     simulator.portPath().constData());
    }
    simulator.stop();
    return 0;
}
