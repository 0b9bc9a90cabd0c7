// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class BenchTable;

// A day of use in a chosen time: the real window against an in-process simulated encoder, with four
// rig-control clients churning connections, a logger asking get_freq every 100 ms, wheel notches, an unplug
// and replug every 10 minutes of the day, silent spells and a File, Backup every hour of it. Answers given
// and wrong, the logger's latency, resident memory and open descriptors before and after.
void benchSoak(BenchTable &table);

// What the last soak found wrong that is no figure to read: a wrong or unanswered answer, a day's event that
// failed, a program that never reached the day, a saved trace that does not read back, clients left behind.
// Empty when none was (the short run among the tests exits 1 otherwise).
QStringList soakFailures();

// Takes "--soak-seconds N" out of the arguments: the real time the day is scaled into (else the environment's
// KV284_SOAK_SECONDS, else 120 s). False, with the reason, for a value that is not a number of seconds.
bool takeSoakArguments(QStringList &arguments, QString *error);
