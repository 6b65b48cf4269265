// libpng glue: 8-bit RGBA, no interlace, written through a callback into a
// byte vector so that files and memory share one encoder.
#include "ui/png_writer.h"

#include <png.h>

#include <string_view>

#include "files/atomic_file.h"

namespace emu {

namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}
} // namespace

std::vector<uint8_t> encodePng(const Raster &raster) {
    std::vector<uint8_t> out;
    if (raster.width() <= 0 || raster.height() <= 0) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return out;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width()), static_cast<png_uint_32>(raster.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(raster.width()) * 4;
    for (int row = 0; row < raster.height(); ++row)
        png_write_row(png, const_cast<png_bytep>(raster.rgba() + stride * static_cast<size_t>(row)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writePng(const Raster &raster, const std::string &path, std::string &error) {
    std::vector<uint8_t> bytes = encodePng(raster);
    if (bytes.empty()) {
        error = path + ": cannot encode a " + std::to_string(raster.width()) + " x " + std::to_string(raster.height()) +
                " raster as PNG";
        return false;
    }
    return replaceFile(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), error);
}

} // namespace emu
