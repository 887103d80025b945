/*
 * Decodes the first frame of a WebP file into a cairo surface the size of the whole canvas. The
 * demuxer reads the container and yields the frame's place and its compressed bytes, which are
 * checked against each other and the canvas before the decoder writes straight into the surface's
 * pixels. The input bytes are not copied by the demuxer, so they must stay alive throughout.
 */
#include "engine/decoders.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tv_pdf::engine {
namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

}  // namespace

// The canvas and the frame are within the bounds before any pixel memory is taken.
PictureResult decode_webp(std::span<const unsigned char> bytes) {
    const auto bad = std::unexpected(LogoProblem::not_an_image);
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux)
        return bad;
    const std::uint32_t cw = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t ch = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    if (cw == 0 || ch == 0)
        return bad;
    if (!within_bounds(cw, ch))
        return std::unexpected(LogoProblem::too_large);
    WebPIterator frame{};
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
        return bad;
    // Declared after demux and so destroyed before it: an iterator has to be released while its
    // demuxer still exists.
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame,
                                                                         WebPDemuxReleaseIterator);
    // The decoder writes into memory sized by the canvas, so the frame must lie inside it: on a
    // canvas 100 wide, offset 60 with width 50 reaches 110 and is refused. The sums use 64 bits so
    // that they cannot overflow.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input) !=
            VP8_STATUS_OK ||
        frame.width <= 0 || frame.height <= 0 || config.input.width != frame.width ||
        config.input.height != frame.height || frame.x_offset < 0 || frame.y_offset < 0 ||
        static_cast<std::uint64_t>(frame.x_offset) + static_cast<std::uint64_t>(frame.width) > cw ||
        static_cast<std::uint64_t>(frame.y_offset) + static_cast<std::uint64_t>(frame.height) > ch)
        return bad;
    // A new image surface starts fully transparent, which is what the canvas outside the frame
    // keeps.
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(cw), static_cast<int>(ch));
    unsigned char* pixels =
        cairo_surface_status(s) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data(s) : nullptr;
    if (pixels == nullptr) {
        cairo_surface_destroy(s);
        return std::unexpected(LogoProblem::too_large);
    }
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Premultiplied, in cairo's word order: B, G, R, A in memory on a little-endian machine.
    config.output.colorspace = std::endian::native == std::endian::little ? MODE_bgrA : MODE_Argb;
    config.output.is_external_memory = 1;
    // Points at the frame's top left pixel: with stride 400, offset x 3 and y 2 give 2 * 400 + 3 *
    // 4 = 812 bytes.
    config.output.u.RGBA.rgba = pixels + static_cast<std::ptrdiff_t>(frame.y_offset) * stride +
                                static_cast<std::ptrdiff_t>(frame.x_offset) * 4;
    config.output.u.RGBA.stride = stride;
    // The last row counts only its own pixels. A full stride there would reach past the surface's
    // end for a frame set in from the left on the bottom rows.
    config.output.u.RGBA.size = static_cast<std::size_t>(stride) * (frame.height - 1) +
                                static_cast<std::size_t>(frame.width) * 4;
    const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    // The pixels are external memory, so this leaves them to the surface.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        cairo_surface_destroy(s);
        return bad;
    }
    // Cairo has to be told of pixels written behind its back before it draws from the surface.
    cairo_surface_mark_dirty(s);
    return raster_picture(s);
}

}  // namespace tv_pdf::engine
