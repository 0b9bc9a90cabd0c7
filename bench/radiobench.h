// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BenchTable;

// The radio's link: how soon a change of the knob reaches the radio and a change of the radio's dial the
// encoder, against Debian's rigctld with the dummy rig; how many sets 500 notches in a second send; a
// client's get_freq while the radio is silent.
void benchRadio(BenchTable &table);
