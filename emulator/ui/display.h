// The emulated display: its size and the text height of panel text.
#pragma once

#include "lwpanel.h"

namespace emu {

// 1920 × 1080 with a text height of 14 unless a test or the command line
// sets otherwise. Setting the text height also resizes the panel font.
LWDisplayMetrics &displayMetrics();
void setDisplaySize(int width, int height);
void setTextHeight(int textHeight);
void resetDisplay();

} // namespace emu
