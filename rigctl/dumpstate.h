#pragma once

// UState: the capability answer of dump_state.

inline constexpr int DumpStateLineCount = 37;
// The lines in order, the last one "done"; lines 29 and 30 (no preamplifier and no attenuator steps) are empty.
extern const char *const DumpStateLines[DumpStateLineCount];
