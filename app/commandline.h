// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's command line: parsed before the application object exists, so that --help and --version
// work from a shell without a display.

#include "radiosettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <optional>
#include <variant>

// What the command line asks of this run.
struct CommandLineOptions {
    // The serial port for this run in place of the configured one, never saved; empty: the configured one.
    QByteArray port;
    // Encoder, Connect as soon as the window is up (and the radio's link with it).
    bool connect = false;
    // The radio for this run in place of the saved one, never saved; none: the saved one.
    std::optional<RadioSettings> radio;
    // The radio's frequency is the encoder's plus this many hertz in this run, over the radio in use; never
    // saved; none: the saved offset.
    std::optional<int64_t> radioOffset;
    // The rig-control server's address:port for this run in place of 127.0.0.1:4538 (a dotted IPv4 address
    // or localhost, and a port from 1 to 65535); empty: the default.
    QString listen;
    // The hosts allowed to connect, for this run; null: the saved list.
    QString allow;

    bool operator==(const CommandLineOptions &) const = default;
};

// A command line that ends the program before it starts: the help, the version, or a mistake in it.
struct CommandLineExit {
    QString standardOutput;
    QString standardError;
    int exitCode = 0;
};

using CommandLineResult = std::variant<CommandLineOptions, CommandLineExit>;

// The exit status of a command line that cannot be used.
inline constexpr int kUsageExitCode = 2;

// The application's name and version as Qt knows them; set before the command line is parsed.
void setProgramIdentity();

// The program's arguments, the program itself first. Qt's own options (-platform, -style, ...) are let
// through for the application object, which takes them from argv itself.
CommandLineResult parseCommandLine(const QStringList &arguments);

// A mistake as standard error tells it: the program's name, the text, and where to find the help.
QString usageErrorText(const QString &text);

// The arguments as main() received them.
QStringList argumentsFrom(int argc, const char *const *argv);
