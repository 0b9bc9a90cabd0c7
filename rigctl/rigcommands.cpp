// SPDX-License-Identifier: GPL-3.0-or-later
#include "rigcommands.h"

#include "dumpstate.h"
#include "rigserver.h"
#include "tuning.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

// Turns one line from a client into its answer. answerRigCommand splits the message into command
// and argument, finds the row in kRigCommands, and either runs its handler or takes its fixed
// answer; the RigResult that comes back decides the status line. answerClientMessage ties this to
// the server: it sends a finished answer at once, or holds the client until the rig's callback
// sends the answer and resumes it. Handlers keep no state of their own and work only on the
// RigBackend and the RigAnswer they are given. The level and function names serve only to choose
// between two errors.
const char *const kLevelNames[kLevelNameCount] = {
    "PREAMP",
    "ATT",
    "VOX",
    "AF",
    "RF",
    "SQL",
    "IF",
    "APF",
    "NR",
    "PBT_IN",
    "PBT_OUT",
    "CWPITCH",
    "RFPOWER",
    "RFPOWER_METER",
    "RFPOWER_METER_WATTS",
    "MICGAIN",
    "KEYSPD",
    "NOTCHF",
    "COMP",
    "AGC",
    "BKINDL",
    "BAL",
    "METER",
    "VOXGAIN",
    "ANTIVOX",
    "SLOPE_LOW",
    "SLOPE_HIGH",
    "RAWSTR",
    "SWR",
    "ALC",
    "STRENGTH",
};

// More entries than kFuncNameCount fail to compile, but fewer leave null pointers at the end, so
// the count has to change with the list.
const char *const kFuncNames[kFuncNameCount] = {
    "FAGC", "NB",  "COMP", "VOX", "TONE",    "TSQL",  "SBKIN",  "FBKIN",  "ANF",   "NR",  "AIP",
    "APF",  "MON", "MN",   "RF",  "ARO",     "LOCK",  "MUTE",   "VSC",    "REV",   "SQL", "ABM",
    "BC",   "MBC", "RIT",  "AFC", "SATMODE", "SCOPE", "RESUME", "TBURST", "TUNER", "XIT",
};

// The macro only marks the text for extraction. The lookup in answerRigCommand has to use the same
// context, or no translation is found.
const char kNotRecognizedText[] = QT_TRANSLATE_NOOP("RigCommands", "Remote command not recognized: %s");

RigBackend::~RigBackend() = default;

QByteArray reportLine(RigResult result)
{
    // The sign is turned here: NotAvailable (11) gives "RPRT -11". NoStatus and Pending have
    // numbers too, 12 and 13, and would come out as errors; answerRigCommand filters both before
    // it calls this.
    return "RPRT " + QByteArray::number(-static_cast<int32_t>(result));
}

namespace {

// Limits both directions: how much of a message is read, and how long a reply line may be with its
// LF.
constexpr qsizetype kMaxLineLength = 255;

bool isBlankOrControl(char c)
{
    // Without the cast, a signed char would make bytes from 0x80 up negative and so blank, and
    // one-byte command names such as "\x8b" would be stripped away.
    return static_cast<unsigned char>(c) <= 0x20;
}

// The result is a view into the same bytes, so it is valid only as long as they are. Blanks inside
// the text stay; a text of nothing but blanks becomes empty.
QByteArrayView stripped(QByteArrayView text)
{
    while (!text.isEmpty() && isBlankOrControl(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrControl(text.back()))
        text.chop(1);
    return text;
}

// Where the field that starts at from ends: at the next blank or LF, or at the end of the text.
qsizetype fieldEnd(QByteArrayView text, qsizetype from)
{
    // Only a space or LF separates fields. A tab does not, so "F" and a number joined by a tab
    // make one unknown command word. The start may equal the size of the text but not exceed it.
    const auto end = std::find_if(text.begin() + from, text.end(), [](char c) { return c == ' ' || c == '\n'; });
    return end - text.begin();
}

// The comparison is exact and case-sensitive. An empty word matches none of the listed names, so a
// function or level command without an argument is an invalid argument.
bool contains(const char *const *names, int count, QByteArrayView word)
{
    return std::any_of(names, names + count, [word](const char *name) { return word == QByteArrayView(name); });
}

// A signed 32-bit decimal number: an optional sign and nothing but digits.
std::optional<int32_t> decimalInt32(QByteArrayView text)
{
    // std::from_chars takes a minus sign but no plus, so the plus is removed by hand.
    if (text.startsWith('+')) {
        text = text.sliced(1);
        // Otherwise "+-5" would be read as -5.
        if (text.startsWith('-'))
            return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    // Parsing stops at the first character that is no digit, so "12a" is caught only by the end
    // check. Empty text and values beyond 32 bits, such as 2147483648, come back as an error.
    if (error != std::errc() || end != text.end())
        return std::nullopt;
    return value;
}

RigResult setFreq(QByteArrayView argument, RigBackend &rig, RigAnswer &, const RigLaterAnswer &answerLater)
{
    // Clients send "14074000.000000"; the hertz are the part before the first "," or ".".
    const auto cut = std::find_if(argument.begin(), argument.end(), [](char c) { return c == ',' || c == '.'; });
    // "14074000.000000" gives 14074000; ".5" leaves nothing before the cut and is refused.
    const std::optional<int32_t> value = decimalInt32(argument.first(cut - argument.begin()));
    if (!value)
        return RigResult::InvalidArgument;
    // An exchange that cannot start (the port closed) completes before setFrequency returns: its result is
    // the answer now. As a later answer it would come before the server had held the client for it.
    struct Outcome {
        // Tells the callback whether setFreq still waits for the call to return, and so which way
        // the result must travel.
        bool returned = false;
        std::optional<RigResult> early;
    };
    // Shared with the callback, which may run long after this function's locals are gone.
    const auto outcome = std::make_shared<Outcome>();
    // A number outside the VFO limits is moved to the nearer limit, not refused.
    const RigResult result =
        rig.setFrequency(std::clamp(*value, kVfoLowerLimit, kVfoUpperLimit), [outcome, answerLater](RigResult later) {
            if (!outcome->returned)
                outcome->early = later;
            else if (answerLater)
                answerLater(RigAnswer{{reportLine(later)}});
        });
    outcome->returned = true;
    // An early result replaces only Pending; a result that the rig returned directly stands.
    return result == RigResult::Pending && outcome->early ? *outcome->early : result;
}

RigResult getFreq(QByteArrayView, RigBackend &rig, RigAnswer &answer, const RigLaterAnswer &)
{
    const RadioState &radio = rig.radio();
    // The value follows what the display shows, so in memory mode clients read the memory's
    // frequency.
    answer.lines << QByteArray::number(radio.displayMode == DisplayMode::Memory ? radio.memoryFrequency
                                                                                : radio.vfoFrequency);
    return RigResult::NoStatus;
}

RigResult setLockMode(QByteArrayView argument, RigBackend &rig, RigAnswer &, const RigLaterAnswer &)
{
    // Only the first character counts: "2" sets 2, and "15" sets 1. The empty check has to come
    // first, because front() needs at least one character.
    if (argument.isEmpty() || argument.front() < '0' || argument.front() > '9')
        return RigResult::InvalidArgument;
    rig.setLockMode(argument.front() - '0');
    return RigResult::Ok;
}

// Hamlib's rigctld follows the value with a status line ("0", "RPRT 0"): its get_lock_mode is not a "get" in
// its command table. Clients from Hamlib 4.6 on read that line and wait their time-out without it.
RigResult getLockMode(QByteArrayView, RigBackend &rig, RigAnswer &answer, const RigLaterAnswer &)
{
    answer.lines << QByteArray::number(rig.radio().lockMode);
    return RigResult::Ok;
}

// No client is left waiting for its time-out: functions and levels are not available, and a name that is
// not one of the protocol's is an invalid argument.
RigResult funcCommand(QByteArrayView argument, RigBackend &, RigAnswer &, const RigLaterAnswer &)
{
    return contains(kFuncNames, kFuncNameCount, argument) ? RigResult::NotAvailable : RigResult::InvalidArgument;
}

// Only the name is checked, for reading and setting alike: "L AF 0.5" arrives here as "AF", since
// the argument ends at the next blank.
RigResult levelCommand(QByteArrayView argument, RigBackend &, RigAnswer &, const RigLaterAnswer &)
{
    return contains(kLevelNames, kLevelNameCount, argument) ? RigResult::NotAvailable : RigResult::InvalidArgument;
}

RigResult dumpState(QByteArrayView, RigBackend &, RigAnswer &answer, const RigLaterAnswer &)
{
    // The empty lines are added too. Each goes out as a lone LF, and clients that read by position
    // need them in place.
    for (const char *line : kDumpStateLines)
        answer.lines << line;
    return RigResult::NoStatus;
}

RigResult chkVfo(QByteArrayView, RigBackend &, RigAnswer &answer, const RigLaterAnswer &)
{
    answer.lines << QByteArray::number(kVfoOption);
    return RigResult::NoStatus;
}

RigResult quit(QByteArrayView, RigBackend &, RigAnswer &answer, const RigLaterAnswer &)
{
    // Only a request: sendAnswer closes the connection after "RPRT 0" has been handed to the
    // server.
    answer.closeConnection = true;
    return RigResult::Ok;
}

} // namespace

// Looked up in this order: the first row whose name matches answers.
constinit const RigCommand kRigCommands[kRigCommandCount] = {
    {"F", "set_freq", setFreq},
    {"f", "get_freq", getFreq},
    {"", "set_lock_mode", setLockMode},
    {"", "get_lock_mode", getLockMode},
    {"M", "set_mode", RigResult::NotAvailable},
    {"m", "get_mode", RigResult::NotAvailable},
    {"V", "set_vfo", RigResult::Ok},
    {"v", "get_vfo", "VFOA"},
    {"J", "set_rit", RigResult::NotAvailable},
    {"j", "get_rit", RigResult::NotAvailable},
    {"Z", "set_xit", RigResult::NotAvailable},
    {"z", "get_xit", RigResult::NotAvailable},
    {"T", "set_ptt", RigResult::Ok},
    {"t", "get_ptt", "0"},
    {"S", "set_split_vfo", RigResult::NotAvailable},
    {"s", "get_split_vfo", "0\nVFOA"},
    {"I", "set_split_freq", RigResult::NotAvailable},
    {"i", "get_split_freq", RigResult::NotAvailable},
    {"X", "set_split_mode", RigResult::NotAvailable},
    {"x", "get_split_mode", RigResult::NotAvailable},
    {"Y", "set_ant", RigResult::NotAvailable},
    {"y", "get_ant", RigResult::NotAvailable},
    {"b", "send_morse", RigResult::NotAvailable},
    {"\x8b", "get_dcd", RigResult::NotAvailable},
    {"R", "set_rptr_shift", RigResult::NotAvailable},
    {"r", "get_rptr_shift", RigResult::NotAvailable},
    {"O", "set_rptr_offs", RigResult::NotAvailable},
    {"o", "get_rptr_offs", RigResult::NotAvailable},
    {"C", "set_ctcss_tone", RigResult::NotAvailable},
    {"c", "get_ctcss_tone", RigResult::NotAvailable},
    {"D", "set_dcs_code", RigResult::NotAvailable},
    {"d", "get_dcs_code", RigResult::NotAvailable},
    {"\x90", "set_ctcss_sql", RigResult::NotAvailable},
    {"\x91", "get_ctcss_sql", RigResult::NotAvailable},
    {"\x92", "set_dcs_sql", RigResult::NotAvailable},
    {"\x93", "get_dcs_sql", RigResult::NotAvailable},
    {"N", "set_ts", RigResult::NotAvailable},
    {"n", "get_ts", RigResult::NotAvailable},
    {"U", "set_func", funcCommand},
    {"u", "get_func", funcCommand},
    {"L", "set_level", levelCommand},
    {"l", "get_level", levelCommand},
    {"P", "set_parm", RigResult::NotImplemented},
    {"p", "get_parm", RigResult::NotImplemented},
    {"B", "set_bank", RigResult::NotAvailable},
    {"E", "set_mem", RigResult::NotAvailable},
    {"e", "get_mem", RigResult::NotAvailable},
    {"G", "vfo_op", RigResult::NotImplemented},
    {"g", "scan", RigResult::NotImplemented},
    {"H", "set_channel", RigResult::NotImplemented},
    {"h", "get_channel", RigResult::NotImplemented},
    {"A", "set_trn", RigResult::NotAvailable},
    {"a", "get_trn", RigResult::NotAvailable},
    {"*", "reset", RigResult::NotAvailable},
    {"\x87", "set_powerstat", RigResult::NotAvailable},
    {"\x88", "get_powerstat", "1"},
    {"\x89", "send_dtmf", RigResult::NotAvailable},
    {"\x8a", "recv_dtmf", RigResult::NotAvailable},
    {"_", "get_info", RigResult::NotAvailable},
    {"\xf5", "get_rig_info", RigResult::NotImplemented},
    {"\xf3", "get_vfo_info", RigResult::NotImplemented},
    {"", "dump_state", dumpState},
    {"1", "dump_caps", RigResult::NotImplemented},
    {"2", "power2mW", RigResult::NotAvailable},
    {"4", "mW2power", RigResult::NotAvailable},
    {"", "set_clock", RigResult::NotAvailable},
    {"", "get_clock", RigResult::NotAvailable},
    {"", "chk_vfo", chkVfo},
    {"", "set_vfo_opt", RigResult::NotImplemented},
    {"q", "quit", quit},
};

namespace {

// The form picks the column to search, and case matters: "F" sets and "f" reads. Rows with an
// empty short name cannot be hit by the short form, because answerRigCommand returns before the
// lookup when the command is empty.
const RigCommand *findCommand(QByteArrayView name, bool longForm)
{
    const auto *end = kRigCommands + kRigCommandCount;
    const auto *found = std::find_if(kRigCommands, end, [&](const RigCommand &command) {
        return name == QByteArrayView(longForm ? command.longName : command.shortName);
    });
    return found == end ? nullptr : found;
}

RigResult run(const RigCommand &command, QByteArrayView argument, RigBackend &rig, RigAnswer &answer,
              const RigLaterAnswer &answerLater)
{
    if (command.handler)
        return command.handler(argument, rig, answer, answerLater);
    // A row built with a line keeps the default result NoStatus, so its value goes out without a
    // status line.
    if (command.line)
        answer.lines << command.line;
    return command.result;
}

} // namespace

RigAnswer answerRigCommand(const QByteArray &message, RigBackend &rig, const RigLaterAnswer &answerLater)
{
    RigAnswer answer;
    // The cut comes before the stripping, so leading blanks use up part of the 255 characters.
    const QByteArrayView text = stripped(QByteArrayView(message).first(std::min(message.size(), kMaxLineLength)));
    if (text.isEmpty())
        return answer;

    // Every blank and every LF ends a field: two in a row enclose an empty one.
    const qsizetype commandEnd = fieldEnd(text, 0);
    const QByteArrayView command = stripped(text.first(commandEnd));
    QByteArrayView argument;
    // The + 1 steps over exactly one separator. In "F  123", with two blanks, the field from index
    // 2 ends at 2, so the argument is empty and set_freq refuses it. Fields after the second are
    // ignored.
    if (commandEnd < text.size())
        argument = stripped(text.sliced(commandEnd + 1, fieldEnd(text, commandEnd + 1) - commandEnd - 1));
    if (command.isEmpty())
        return answer;

    // Extended responses ("+", ",", ";", "|" before the command) are not served.
    if (QByteArrayView("+,;|").contains(command.front())) {
        answer.lines << reportLine(RigResult::NotImplemented);
        return answer;
    }

    // Without the backslash, "set_freq" is searched among the short names and not found.
    const bool longForm = command.front() == '\\';
    const QByteArrayView name = longForm ? command.sliced(1) : command;
    // Stands when no row matches, so an unknown word is still answered, with "RPRT -1".
    RigResult result = RigResult::InvalidArgument;
    if (const RigCommand *found = findCommand(name, longForm)) {
        result = run(*found, argument, rig, answer, answerLater);
    } else {
        // Latin-1 shows every byte of the client's word as one character; nothing is lost or merged.
        rig.setStatusText(QCoreApplication::translate("RigCommands", kNotRecognizedText)
                              .replace(QLatin1String("%s"), QString::fromLatin1(name)));
    }
    if (result == RigResult::Pending)
        answer.pending = true;
    else if (result != RigResult::NoStatus)
        answer.lines << reportLine(result);
    return answer;
}

QByteArray replyLineBytes(const QByteArray &text)
{
    // The LF counts towards the limit: a text of up to 254 bytes goes out whole with its LF.
    return (text + '\n').left(kMaxLineLength);
}

QByteArray answerBytes(const RigAnswer &answer)
{
    QByteArray bytes;
    for (const QByteArray &line : answer.lines)
        bytes += replyLineBytes(line);
    return bytes;
}

void sendAnswer(RigServer &server, QTcpSocket *client, const RigAnswer &answer)
{
    if (!answer.lines.isEmpty())
        server.sendReply(client, answerBytes(answer));
    // Comes after the reply, because the server accepts the close as the end of the conversation
    // but still sends what is already queued.
    if (answer.closeConnection)
        server.closeGracefully(client);
}

void answerClientMessage(RigServer &server, QTcpSocket *client, const QByteArray &message, RigBackend &rig)
{
    const RigAnswer answer = answerRigCommand(
        message, rig,
        [to = QPointer<RigServer>(&server), waiting = QPointer<QTcpSocket>(client)](const RigAnswer &later) {
            // A client that has gone meanwhile, or a server that has, hears nothing.
            if (!to || !waiting)
                return;
            sendAnswer(*to, waiting, later);
            // This lifts the hold and starts a timer, so the client's next message is served from
            // the event loop, after this answer.
            to->resumeClient(waiting);
        });
    // The callback cannot have answered yet, because setFreq turns an early result into a direct
    // one. A resume before the hold would do nothing, and the client would then stay held.
    if (answer.pending)
        server.holdClient(client);
    else
        sendAnswer(server, client, answer);
}
