// The one palette of the emulated host: the panel colour indices 4139..4174
// that the module passes to the drawing calls, mapped to a grey theme. The
// README's "Panel colours" section lists the same table.
#pragma once

#include <cstdint>

namespace emu {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

constexpr int kFirstPaletteIndex = 4139;
constexpr int kLastPaletteIndex = 4174;

// The colour of a panel colour index. An index outside the palette draws in
// kUnknownColour, a magenta that no theme colour uses, so that a wrong index
// shows at once in a snapshot.
Rgb paletteColour(int index);
constexpr Rgb kUnknownColour{255, 0, 255};

// The colours of a bevelled frame (drawBorder) and the background of a new
// panel framebuffer.
Rgb bevelLight();
Rgb bevelDark();
Rgb panelBackground();

} // namespace emu
