// A dark grey theme in the manner of a 3D application's panels: lists a
// shade darker than the panel, light text, a muted blue-grey for selected and
// checked rows, an amber accent for drag markers. Scroll-bar thumbs are lit
// from the top left: highlight 4174 above face 4173 above shadow 4151.
#include "ui/palette.h"

namespace emu {

namespace {
constexpr Rgb kPalette[kLastPaletteIndex - kFirstPaletteIndex + 1] = {
    {222, 222, 222}, // 4139 text, check marks, line under a list header
    {140, 140, 140}, // 4140 disabled text
    {84, 84, 88},    // 4141 list header band, header cell
    {74, 74, 74},    // 4142 panel background
    {100, 100, 100}, // 4143 control face
    {128, 128, 128}, // 4144 control face, hot
    {40, 40, 40},    // 4145 edit field background
    {232, 170, 60},  // 4146 drag markers
    {168, 168, 168}, // 4147 bevel light
    {18, 18, 18},    // 4148 outer border of a list
    {42, 42, 42},    // 4149 lines between rows and columns, scroll track
    {30, 30, 30},    // 4150 bevel dark
    {58, 58, 58},    // 4151 list background, thumb shadow
    {86, 104, 132},  // 4152 selected row, checked cell
    {110, 130, 160}, // 4153 selected row, hot
    {255, 255, 255}, // 4154 white
    {0, 0, 0},       // 4155 black
    {64, 64, 64},    // 4156 grey 1
    {80, 80, 80},    // 4157 grey 2
    {96, 96, 96},    // 4158 grey 3
    {112, 112, 112}, // 4159 grey 4
    {128, 128, 128}, // 4160 grey 5
    {144, 144, 144}, // 4161 grey 6
    {160, 160, 160}, // 4162 grey 7
    {176, 176, 176}, // 4163 grey 8
    {192, 192, 192}, // 4164 grey 9
    {208, 208, 208}, // 4165 grey 10
    {180, 60, 60},   // 4166 red (axis X)
    {70, 160, 70},   // 4167 green (axis Y)
    {70, 100, 190},  // 4168 blue (axis Z)
    {200, 190, 90},  // 4169 yellow
    {50, 50, 54},    // 4170 title bar
    {200, 200, 200}, // 4171 title text
    {74, 74, 74},    // 4172 upper line of a thumb grip pair
    {112, 112, 112}, // 4173 thumb face
    {150, 150, 150}, // 4174 thumb highlight, lower line of a grip pair
};
} // namespace

Rgb paletteColour(int index) {
    if (index < kFirstPaletteIndex || index > kLastPaletteIndex) return kUnknownColour;
    return kPalette[index - kFirstPaletteIndex];
}

Rgb bevelLight() { return paletteColour(4147); }
Rgb bevelDark() { return paletteColour(4150); }
Rgb panelBackground() { return paletteColour(4142); }

} // namespace emu
