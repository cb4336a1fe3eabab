// Every room back to its start values, caches included, in one call: the
// test runner calls it before and after each case. Frees the
// registered-window block and the kept keyword files; touches no window.
#pragma once

void ResetAppState();
