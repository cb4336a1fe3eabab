// Every piece of the keyword room's state back to its start value, caches
// included, in one call (the tests, between cases).
#pragma once

void ResetKeywordsRoom();
