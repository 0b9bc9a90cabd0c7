// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class BenchTable;

// The whole program in processes of its own: the time from exec to the main window painted, and the CPU
// and peak memory of a program that is connected and polls the simulated encoder with no client.
void benchProgram(BenchTable &table);

// The child processes that benchProgram starts (kv284bench --start-child, --connected-child PORT SECONDS).
// enteredNs: the steady clock when main() was entered.
int startChild(int argc, char **argv, int64_t enteredNs);
int connectedChild(int argc, char **argv);

// The steady clock in nanoseconds; the same clock in every process of the machine.
int64_t steadyNs();
