/*
 * Encodes RGB pictures as H.264 and muxes them into an MP4 held in memory. The constructor sets up
 * muxer, encoder, reusable frame and colour converter; each Add converts one picture and passes it
 * to Encode, which moves finished packets on to the muxer. The muxer writes through WriteToBuffer
 * and SeekInBuffer into m_buffer, whose bytes Finish hands over. Finish comes once, after the last
 * Add, because it drains the encoder and closes the file.
 */
#include "corvane/main/MovieEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Corvane {

namespace {

const int IoBufferBytes = 1 << 16;
// Visually lossless for renderings, a few MB a minute at 1080p.
const char* const ConstantRateFactor = "18";

// A negative error is an FFmpeg code and adds FFmpeg's own text; the default 0 leaves the message
// as it stands.
[[noreturn]] void Fail(const std::string& what, int error = 0) {
    std::string reason;
    if (error < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(error, text, sizeof text);
        reason = std::string(": ") + text;
    }
    throw std::runtime_error("cannot make the movie: " + what + reason);
}

// FFmpeg 5 passes the bytes as non-const; FFmpeg 6 and later as const.
int WriteToBuffer(void* opaque, std::uint8_t* data, int size) {
    // Writing may land in the middle of the file, so the vector grows only when the end passes its
    // size. With 100 bytes held and position 40, 8 bytes overwrite 40 to 47 and the size stays
    // 100.
    auto* buffer = static_cast<MovieEncoder::Buffer*>(opaque);
    const std::size_t end =
        static_cast<std::size_t>(buffer->position) + static_cast<std::size_t>(size);
    if (buffer->bytes.size() < end) {
        buffer->bytes.resize(end);
    }
    std::memcpy(buffer->bytes.data() + buffer->position, data, static_cast<std::size_t>(size));
    buffer->position = static_cast<std::int64_t>(end);
    return size;
}

std::int64_t SeekInBuffer(void* opaque, std::int64_t offset, int whence) {
    auto* buffer = static_cast<MovieEncoder::Buffer*>(opaque);
    const std::int64_t size = static_cast<std::int64_t>(buffer->bytes.size());
    // AVSEEK_FORCE is a hint bit that may accompany the mode, so it is masked off first.
    // AVSEEK_SIZE asks for the size and must leave the position alone.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        buffer->position = offset;
        break;
    case SEEK_CUR:
        buffer->position += offset;
        break;
    case SEEK_END:
        buffer->position = size + offset;
        break;
    default:
        return -1;
    }
    buffer->position = std::max<std::int64_t>(0, buffer->position);
    return buffer->position;
}

const AVCodec* H264Encoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (codec == nullptr) {
        Fail("FFmpeg's libraries have no H.264 encoder");
    }
    return codec;
}

} // namespace

MovieEncoder::MovieEncoder(int width, int height, int framesPerSecond)
    : m_width(width & ~1), m_height(height & ~1), m_sourceWidth(width), m_frames(0),
      m_format(nullptr), m_codec(nullptr), m_stream(nullptr), m_frame(nullptr), m_packet(nullptr),
      m_scaler(nullptr) {
    // Clearing the lowest bit rounds down to even: 1081 becomes 1080, but 1 becomes 0 and is
    // refused here.
    if (m_width < 2 || m_height < 2) {
        Fail("a movie needs at least 2 x 2 pixels");
    }
    // The encoder's statistics would fill the terminal; failures reach the user as errors.
    av_log_set_level(AV_LOG_ERROR);
    int error = avformat_alloc_output_context2(&m_format, nullptr, "mp4", nullptr);
    if (error < 0) {
        Fail("no MP4 muxer", error);
    }
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(IoBufferBytes));
    m_format->pb = avio_alloc_context(ioBuffer, IoBufferBytes, 1, &m_buffer, nullptr, WriteToBuffer,
                                      SeekInBuffer);
    const AVCodec* codec = H264Encoder();
    m_stream = avformat_new_stream(m_format, nullptr);
    m_codec = avcodec_alloc_context3(codec);
    if (m_format->pb == nullptr || m_stream == nullptr || m_codec == nullptr) {
        Fail("out of memory");
    }
    m_codec->width = m_width;
    m_codec->height = m_height;
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codec->time_base = AVRational{1, framesPerSecond};
    m_codec->framerate = AVRational{framesPerSecond, 1};
    m_codec->gop_size = framesPerSecond;
    // MP4 keeps the stream's parameter sets in its header, not in front of key frames. The flag
    // must be set before avcodec_open2, and the parameters copied after it, when the encoder has
    // produced them.
    if ((m_format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    av_opt_set(m_codec->priv_data, "crf", ConstantRateFactor, 0);
    if ((error = avcodec_open2(m_codec, codec, nullptr)) < 0) {
        Fail("the H.264 encoder does not start", error);
    }
    avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    m_stream->time_base = m_codec->time_base;
    if ((error = avformat_write_header(m_format, nullptr)) < 0) {
        Fail("the MP4 header cannot be written", error);
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (m_frame == nullptr || m_packet == nullptr) {
        Fail("out of memory");
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = m_width;
    m_frame->height = m_height;
    if ((error = av_frame_get_buffer(m_frame, 0)) < 0) {
        Fail("no frame buffer", error);
    }
    m_scaler = sws_getContext(m_width, m_height, AV_PIX_FMT_RGB24, m_width, m_height,
                              AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (m_scaler == nullptr) {
        Fail("no colour conversion");
    }
}

MovieEncoder::~MovieEncoder() {
    sws_freeContext(m_scaler);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    if (m_format != nullptr && m_format->pb != nullptr) {
        // FFmpeg may have replaced the buffer given to avio_alloc_context, so the current one is
        // freed through pb. Neither avio_context_free nor avformat_free_context frees it, and pb
        // must go while m_format still exists.
        av_freep(&m_format->pb->buffer);
        avio_context_free(&m_format->pb);
    }
    avformat_free_context(m_format);
}

void MovieEncoder::Add(const std::vector<unsigned char>& rgb) {
    // The encoder may still hold a reference to the previous picture; this gives the frame fresh
    // memory in that case instead of overwriting it.
    const int error = av_frame_make_writable(m_frame);
    if (error < 0) {
        Fail("the frame cannot be written", error);
    }
    // The picture's top row is its last; a negative stride walks it top down.
    const int rowBytes = 3 * m_sourceWidth;
    // For a 5 x 5 picture rowBytes is 15 and topRow 4, so reading starts at byte 60 and steps back
    // 15 a row. With m_height 4 it ends at row 1, leaving out the bottom row.
    const std::size_t topRow = rgb.size() / static_cast<std::size_t>(rowBytes) - 1;
    const std::uint8_t* source[1] = {rgb.data() + topRow * static_cast<std::size_t>(rowBytes)};
    const int sourceStride[1] = {-rowBytes};
    sws_scale(m_scaler, source, sourceStride, 0, m_height, m_frame->data, m_frame->linesize);
    // Time stamps count frames in units of the codec's time base: at 30 frames a second, number 45
    // shows at 1.5 s.
    m_frame->pts = m_frames++;
    Encode(m_frame);
}

void MovieEncoder::Encode(AVFrame* frame) {
    int error = avcodec_send_frame(m_codec, frame);
    if (error < 0) {
        Fail("the encoder refuses a frame", error);
    }
    // One frame in may give no packet or several out, as the encoder holds frames back. EAGAIN
    // means it wants more input, EOF that it is drained; both end the loop normally.
    while ((error = avcodec_receive_packet(m_codec, m_packet)) >= 0) {
        // Without a duration the muxer's edit list ends one frame early and players drop it.
        m_packet->duration = 1;
        // The muxer may change the stream's time base when it writes the header. From 1/30 to
        // 1/15360, for example, a duration of 1 becomes 512.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        error = av_interleaved_write_frame(m_format, m_packet);
        if (error < 0) {
            Fail("a frame cannot be written", error);
        }
    }
    if (error != AVERROR(EAGAIN) && error != AVERROR_EOF) {
        Fail("the encoder fails", error);
    }
}

std::vector<unsigned char> MovieEncoder::Finish() {
    // A null frame starts draining, so the packets held back are written before the trailer. The
    // flush then pushes what avio still buffers into m_buffer, which must happen before the bytes
    // are moved out.
    Encode(nullptr);
    const int error = av_write_trailer(m_format);
    if (error < 0) {
        Fail("the MP4 index cannot be written", error);
    }
    avio_flush(m_format->pb);
    return std::move(m_buffer.bytes);
}

} // namespace Corvane
