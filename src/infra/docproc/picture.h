#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/error.h"

// Pictures from outside (mail, USB sticks): the format told by signature,
// the header read and the first frame decoded by Debian's security-supported
// decoders (libjpeg-turbo, libpng, giflib, libtiff), BMP by a small reader
// of ours. Nothing is decoded before its size is known and checked.
namespace tellam::infra::docproc {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// A picture's format name ("jpeg", "png", "gif", "tiff", "bmp", or one we
// recognise but do not print, such as "webp") and its size in pixels.
struct PictureHeader {
    std::string format;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The header read from the start of `f`. A failure means the content is not
// a picture we know, or its header is damaged.
[[nodiscard]] Result<PictureHeader> readPictureHeader(FILE* f);

// The first frame of the picture in `f` (the first image of a GIF or a
// TIFF), as an opaque RGB24 surface: transparency lies on white. A picture
// of more than `maxPixels` pixels is refused before decoding. A JPEG is
// decoded no larger than needed to keep `minWidth` × `minHeight` (DCT
// scaling); 0 keeps the full size.
[[nodiscard]] Result<Surface> decodeFirstFrame(FILE* f, int64_t maxPixels, uint32_t minWidth = 0,
                                               uint32_t minHeight = 0);

// Writes `s` as PNG to the descriptor `fd` (left open).
[[nodiscard]] Status writePNG(cairo_surface_t* s, int fd);

}  // namespace tellam::infra::docproc
