// Texts of the pinning side, in one place for review.
#pragma once

// The main window's class: the record tells a running Lowpane by it.
#define LOWPANE_MAIN_WINDOW_CLASS L"LOWPANE_MAIN"
