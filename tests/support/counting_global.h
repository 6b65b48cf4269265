// A second GlobalFunc, distinct from the emulator's, for tests that check
// which one the module keeps: it answers the same as emu::globalFunc and
// counts its calls.
#pragma once

#include "session/session.h"

inline int countingGlobalFuncCalls = 0;

inline void *countingGlobalFunc(const char *name, int useCode) {
    ++countingGlobalFuncCalls;
    return emu::globalFunc(name, useCode);
}
