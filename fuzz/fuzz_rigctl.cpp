// SPDX-License-Identifier: GPL-3.0-or-later
// A rig-control client's bytes to the bytes it is answered: cut into messages as the server cuts them, each
// message handled by the command table, every answer as the server writes it. The encoder side is the
// simulated board's interpreter, so that set_freq runs the "F" exchange's status reply through the parser.
#include "dumpstate.h"
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "rigcommands.h"
#include "rigserver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

class SimulatedEncoderRig : public RigBackend {
public:
    const RadioState &radio() const override { return m_state; }
    RigResult setFrequency(int32_t hz, RigLaterResult) override
    {
        // Clients may ask for anything; the encoder is only ever sent the clamped range.
        if (hz < 100000 || hz > 29999900)
            std::abort();
        m_state.vfoFrequency = hz;
        const FirmwareAnswer answer = executeCommand(m_memory, "F" + QByteArray::number(hz), "KV284 fuzz");
        parseStatusReply(answer.line.left(255), m_state);
        return RigResult::Ok;
    }
    void setStatusText(const QString &text) override { m_status = text; }
    void setLockMode(int32_t mode) override { m_state.lockMode = mode; }

    QString takeStatus() { return std::exchange(m_status, QString()); }

private:
    RadioState m_state;
    EncoderMemory m_memory;
    QString m_status;
};

bool isBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// The command word as a client means it: the first blank-separated field, without blanks and control bytes.
QByteArray commandWord(const QByteArray &message)
{
    QByteArray text = message.left(RigServer::kMaxMessageLength);
    while (!text.isEmpty() && isBlankOrControl(text.front()))
        text.remove(0, 1);
    const qsizetype blank = text.indexOf(' ');
    QByteArray word = blank < 0 ? text : text.left(blank);
    while (!word.isEmpty() && isBlankOrControl(word.back()))
        word.chop(1);
    return word;
}

bool inTable(const QByteArray &word)
{
    return std::any_of(kRigCommands, kRigCommands + kRigCommandCount, [&](const RigCommand &command) {
        return word.startsWith('\\') ? word.mid(1) == command.longName : word == command.shortName;
    });
}

bool isDecimal(const QByteArray &text)
{
    const QByteArray digits = text.startsWith('-') ? text.mid(1) : text;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void checkAnswer(const QByteArray &message, const RigAnswer &answer, const QString &status)
{
    const QByteArray bytes = answerBytes(answer);
    qsizetype lineFeeds = 0;
    for (const QByteArray &line : answer.lines) {
        const QByteArray sent = replyLineBytes(line);
        if (sent.size() > RigServer::kMaxMessageLength || !sent.endsWith('\n'))
            std::abort();
        lineFeeds += sent.count('\n');
    }
    if (bytes.count('\n') != lineFeeds)
        std::abort();

    const QByteArray word = commandWord(message);
    if (word.isEmpty()) {
        if (!answer.lines.isEmpty() || !status.isNull())
            std::abort();
        return;
    }
    if (QByteArrayView("+,;|").contains(word.front()))
        return;
    if (word == "F" || word == "\\set_freq") {
        if (answer.lines.size() != 1 || !answer.lines[0].startsWith("RPRT "))
            std::abort();
    } else if (word == "f" || word == "\\get_freq") {
        if (answer.lines.size() != 1 || !isDecimal(answer.lines[0]))
            std::abort();
    } else if (word == "\\dump_state") {
        if (answer.lines.size() != kDumpStateLineCount || answer.lines.back() != "done")
            std::abort();
    } else if (!inTable(word)) {
        if (answer.lines != QList<QByteArray>{"RPRT -1"} || !status.startsWith("Remote command not recognized: "))
            std::abort();
    }
    if (inTable(word) && !status.isNull())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every input starts from the program's start, lock mode 0 included.
    SimulatedEncoderRig rig;
    const QByteArrayView received(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray answered;
    bool closed = false;
    const auto handle = [&](const QByteArray &message) {
        if (message.size() > RigServer::kMaxMessageLength || message.contains('\n'))
            std::abort();
        const RigAnswer answer = answerRigCommand(message, rig);
        checkAnswer(message, answer, rig.takeStatus());
        answered += answerBytes(answer);
        // After quit nothing more that the client sends becomes a message.
        closed = answer.closeConnection;
    };

    QByteArray line;
    for (qsizetype from = 0; !closed && from < received.size();) {
        bool complete = false;
        from = takeMessageBytes(line, received, from, complete);
        if (complete)
            handle(std::exchange(line, {}));
    }
    // The unterminated rest becomes a message once the client has been silent long enough.
    if (!closed && !line.isEmpty())
        handle(line);
    if (answered.size() > (qsizetype(size) + 1) * 1024)
        std::abort();
    return 0;
}
