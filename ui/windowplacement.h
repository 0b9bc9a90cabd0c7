// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Shows one of the program's non-modal windows (step, address, manual, about) and returns at once. A
// hidden window is first centred over centreOver, or on the screen when that is null; a window already
// open keeps its place and only comes to the front.
void showBesideWindow(QWidget *window, const QWidget *centreOver);
