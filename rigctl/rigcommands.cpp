#include "rigcommands.h"

#include "dumpstate.h"
#include "rigserver.h"

#include <QByteArrayView>
#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <optional>

// Codes and positions differ: the lock-mode commands came later and took the codes after quit.
const RemoteCommand RemoteCommands[RemoteCommandCount] = {
    {"set_freq", "F", 0},
    {"get_freq", "f", 1},
    {"set_lock_mode", "", 68},
    {"get_lock_mode", "", 69},
    {"set_mode", "M", 2},
    {"get_mode", "m", 3},
    {"set_vfo", "V", 4},
    {"get_vfo", "v", 5},
    {"set_rit", "J", 6},
    {"get_rit", "j", 7},
    {"set_xit", "Z", 8},
    {"get_xit", "z", 9},
    {"set_ptt", "T", 10},
    {"get_ptt", "t", 11},
    {"set_split_vfo", "S", 12},
    {"get_split_vfo", "s", 13},
    {"set_split_freq", "I", 14},
    {"get_split_freq", "i", 15},
    {"set_split_mode", "X", 16},
    {"get_split_mode", "x", 17},
    {"set_ant", "Y", 18},
    {"get_ant", "y", 19},
    {"send_morse", "b", 20},
    {"get_dcd", "\x8b", 21},
    {"set_rptr_shift", "R", 22},
    {"get_rptr_shift", "r", 23},
    {"set_rptr_offs", "O", 24},
    {"get_rptr_offs", "o", 25},
    {"set_ctcss_tone", "C", 26},
    {"get_ctcss_tone", "c", 27},
    {"set_dcs_code", "D", 28},
    {"get_dcs_code", "d", 29},
    {"set_ctcss_sql", "\x90", 30},
    {"get_ctcss_sql", "\x91", 31},
    {"set_dcs_sql", "\x92", 32},
    {"get_dcs_sql", "\x93", 33},
    {"set_ts", "N", 34},
    {"get_ts", "n", 35},
    {"set_func", "U", 36},
    {"get_func", "u", 37},
    {"set_level", "L", 38},
    {"get_level", "l", 39},
    {"set_parm", "P", 40},
    {"get_parm", "p", 41},
    {"set_bank", "B", 42},
    {"set_mem", "E", 43},
    {"get_mem", "e", 44},
    {"vfo_op", "G", 45},
    {"scan", "g", 46},
    {"set_channel", "H", 47},
    {"get_channel", "h", 48},
    {"set_trn", "A", 49},
    {"get_trn", "a", 50},
    {"reset", "*", 51},
    {"set_powerstat", "\x87", 52},
    {"get_powerstat", "\x88", 53},
    {"send_dtmf", "\x89", 54},
    {"recv_dtmf", "\x8a", 55},
    {"get_info", "_", 56},
    {"get_rig_info", "\xf5", 57},
    {"get_vfo_info", "\xf3", 58},
    {"dump_state", "", 59},
    {"dump_caps", "1", 60},
    {"power2mW", "2", 61},
    {"mW2power", "4", 62},
    {"set_clock", "", 63},
    {"get_clock", "", 64},
    {"chk_vfo", "", 65},
    {"set_vfo_opt", "", 66},
    {"quit", "q", 67},
};

const char *const LevelNames[LevelNameCount] = {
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

const char *const FuncNames[FuncNameCount] = {
    "FAGC", "NB",  "COMP", "VOX", "TONE",    "TSQL",  "SBKIN",  "FBKIN",  "ANF",   "NR",  "AIP",
    "APF",  "MON", "MN",   "RF",  "ARO",     "LOCK",  "MUTE",   "VSC",    "REV",   "SQL", "ABM",
    "BC",   "MBC", "RIT",  "AFC", "SATMODE", "SCOPE", "RESUME", "TBURST", "TUNER", "XIT",
};

int32_t LockMode = 0;

const char remcmdnotrec[] = QT_TRANSLATE_NOOP("UPARSE", "Remote command not recognized: %s");

RemoteRig::~RemoteRig() = default;

namespace {

constexpr qsizetype MaxLineLength = 255;

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

QByteArrayView stripped(QByteArrayView text) {
    while (!text.isEmpty() && isBlankOrControl(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrControl(text.back()))
        text.chop(1);
    return text;
}

// Where the field that starts at from ends: at the next blank or LF, or at the end of the text.
qsizetype fieldEnd(QByteArrayView text, qsizetype from) {
    const auto end = std::find_if(text.begin() + from, text.end(), [](char c) { return c == ' ' || c == '\n'; });
    return end - text.begin();
}

bool contains(const char *const *names, int count, QByteArrayView word) {
    return std::any_of(names, names + count, [word](const char *name) { return word == QByteArrayView(name); });
}

const RemoteCommand *findCommand(QByteArrayView name, bool longForm) {
    const auto *end = RemoteCommands + RemoteCommandCount;
    const auto *found = std::find_if(RemoteCommands, end, [&](const RemoteCommand &command) {
        return name == QByteArrayView(longForm ? command.LongName : command.ShortName);
    });
    return found == end ? nullptr : found;
}

// A signed 32-bit decimal number: an optional sign and nothing but digits.
std::optional<int32_t> decimalInt32(QByteArrayView text) {
    if (text.startsWith('+')) {
        text = text.sliced(1);
        if (text.startsWith('-'))
            return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc() || end != text.end())
        return std::nullopt;
    return value;
}

constexpr int32_t LowestFrequency = 100000;
constexpr int32_t HighestFrequency = 29999900;

int32_t setFreq(QByteArrayView argument, RemoteRig &rig) {
    // Clients send "14074000.000000"; the hertz are the part before the first "," or ".".
    const auto cut = std::find_if(argument.begin(), argument.end(), [](char c) { return c == ',' || c == '.'; });
    const std::optional<int32_t> value = decimalInt32(argument.first(cut - argument.begin()));
    if (!value)
        return RemoteInvalid;
    return rig.setFrequency(std::clamp(*value, LowestFrequency, HighestFrequency));
}

int32_t setLockMode(QByteArrayView argument) {
    if (argument.isEmpty() || argument.front() < '0' || argument.front() > '9')
        return RemoteInvalid;
    LockMode = argument.front() - '0';
    return RemoteOk;
}

// Runs the handler of code with the command's argument; value lines go to answer, the result is the
// RemoteResult.
int32_t runCommand(int32_t code, QByteArrayView argument, RemoteRig &rig, RemoteAnswer &answer) {
    switch (code) {
    case 0:
        return setFreq(argument, rig);
    case 1: {
        const RadioState &radio = rig.radio();
        answer.lines << QByteArray::number(radio.MemoryMode ? radio.MemoryFrequency : radio.VfoFrequency);
        return RemoteNoStatus;
    }
    case 4:  // set_vfo
    case 10: // set_ptt
        return RemoteOk;
    case 5:
        answer.lines << "VFOA";
        return RemoteNoStatus;
    case 11:
        answer.lines << "0";
        return RemoteNoStatus;
    case 13:
        answer.lines << "0\nVFOA";
        return RemoteNoStatus;
    case 53:
        answer.lines << "1";
        return RemoteNoStatus;
    case 59:
        for (const char *line : DumpStateLines)
            answer.lines << line;
        return RemoteNoStatus;
    case 65:
        answer.lines << QByteArray::number(VfoOption);
        return RemoteNoStatus;
    case 67:
        answer.closeConnection = true;
        return RemoteOk;
    case 68:
        return setLockMode(argument);
    case 69:
        answer.lines << QByteArray::number(LockMode);
        return RemoteNoStatus;
    // No client is left waiting for its time-out: these are not available, and a name that is not one of the
    // protocol's is an invalid argument.
    case 36: // set_func
    case 37: // get_func
        return contains(FuncNames, FuncNameCount, argument) ? RemoteNotAvailable : RemoteInvalid;
    case 38: // set_level
    case 39: // get_level
        return contains(LevelNames, LevelNameCount, argument) ? RemoteNotAvailable : RemoteInvalid;
    case 40: // set_parm
    case 41: // get_parm
    case 45: // vfo_op
    case 46: // scan
    case 47: // set_channel
    case 48: // get_channel
    case 57: // get_rig_info
    case 58: // get_vfo_info
    case 60: // dump_caps
    case 66: // set_vfo_opt
        return RemoteNotImplemented;
    default: // the rest of the table, get_ts included
        return RemoteNotAvailable;
    }
}

} // namespace

RemoteAnswer ParseRemoteCommand(const QByteArray &message, RemoteRig &rig) {
    RemoteAnswer answer;
    const QByteArrayView text = stripped(QByteArrayView(message).first(std::min(message.size(), MaxLineLength)));
    if (text.isEmpty())
        return answer;

    // Every blank and every LF ends a field: two in a row enclose an empty one.
    const qsizetype commandEnd = fieldEnd(text, 0);
    const QByteArrayView command = stripped(text.first(commandEnd));
    QByteArrayView argument;
    if (commandEnd < text.size())
        argument = stripped(text.sliced(commandEnd + 1, fieldEnd(text, commandEnd + 1) - commandEnd - 1));
    if (command.isEmpty())
        return answer;

    // Extended responses ("+", ",", ";", "|" before the command) are not served.
    if (QByteArrayView("+,;|").contains(command.front())) {
        answer.lines << "RPRT -4";
        return answer;
    }

    const bool longForm = command.front() == '\\';
    const QByteArrayView name = longForm ? command.sliced(1) : command;
    int32_t result = RemoteNoStatus;
    if (const RemoteCommand *found = findCommand(name, longForm)) {
        result = runCommand(found->Code, argument, rig, answer);
    } else {
        result = RemoteInvalid;
        // Latin-1 shows every byte of the client's word as one character; nothing is lost or merged.
        rig.setStatusText(QCoreApplication::translate("UPARSE", remcmdnotrec)
                              .replace(QLatin1String("%s"), QString::fromLatin1(name)));
    }
    if (result != RemoteNoStatus)
        answer.lines << "RPRT " + QByteArray::number(-result);
    return answer;
}

QByteArray SendRemoteReplyBytes(const QByteArray &text) {
    return (text + '\n').left(MaxLineLength);
}

QByteArray RemoteAnswerBytes(const RemoteAnswer &answer) {
    QByteArray bytes;
    for (const QByteArray &line : answer.lines)
        bytes += SendRemoteReplyBytes(line);
    return bytes;
}

void SendRemoteAnswer(RigServer &server, QTcpSocket *client, const RemoteAnswer &answer) {
    if (!answer.lines.isEmpty())
        server.sendReply(client, RemoteAnswerBytes(answer));
    if (answer.closeConnection)
        server.closeGracefully(client);
}
