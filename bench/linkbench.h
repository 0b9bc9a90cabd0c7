// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BenchTable;

// Exchanges with the zero-delay simulated encoder on a pseudo-terminal, and the cost of waiting for a
// silent one.
void benchLink(BenchTable &table);
