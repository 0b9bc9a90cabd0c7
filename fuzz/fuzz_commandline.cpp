// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line from any arguments (the input split at NUL bytes, the program's name first).
// It ends the program with the help or the version (status 0, standard output only) or with a mistake
// (status 2, standard error only), or gives options that the run can use as they are: an address the
// server listens on exactly, an allow-list that reads, a port path that is not empty.
#include "allowlist.h"
#include "commandline.h"
#include "serveraddress.h"

#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    setProgramIdentity();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments{QStringLiteral("kv284control")};
    if (!bytes.isEmpty())
        for (const QByteArray &argument : bytes.split('\0'))
            arguments << QString::fromUtf8(argument);

    const CommandLineResult result = parseCommandLine(arguments);
    if (const auto *exit = std::get_if<CommandLineExit>(&result)) {
        if (exit->exitCode == 0) {
            if (exit->standardOutput.isEmpty() || !exit->standardError.isEmpty())
                std::abort();
        } else if (exit->exitCode != kUsageExitCode || exit->standardError.isEmpty() ||
                   !exit->standardOutput.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const CommandLineOptions &options = std::get<CommandLineOptions>(result);
    if (!options.listen.isEmpty()) {
        const ListenAddressReading listen = readListenAddress(options.listen);
        if (!listen.ok() || listen.host + ':' + QString::number(listen.port) != options.listen)
            std::abort();
    }
    if (!options.allow.isNull() && !readAllowList(options.allow).ok())
        std::abort();
    if (options.radio && (options.radio->model < 0 || options.radio->speed < 0))
        std::abort();
    return 0;
}
