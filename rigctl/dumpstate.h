// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The capability answer of dump_state.

inline constexpr int kDumpStateLineCount = 37;
// The lines in order, the last one "done"; lines 29 and 30 (no preamplifier and no attenuator steps) are empty.
extern const char *const kDumpStateLines[kDumpStateLineCount];
