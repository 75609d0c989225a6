#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace Corvane {

// An H.264 movie in an MP4 file, made in memory through FFmpeg's libraries, so that the file can
// be put in place whole like any other output. yuv420p, which browsers and presentation software
// play; that format needs even sides, so an odd last column or row is left out. Failures throw
// std::runtime_error with one line.
class MovieEncoder {
public:
    // The rate of every movie the programs write.
    static constexpr int FramesPerSecond = 30;

    MovieEncoder(int width, int height, int framesPerSecond);
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    // 8-bit RGB, bottom row first, as the renderer reads it back.
    void Add(const std::vector<unsigned char>& rgb);
    // The file's bytes; no frame may be added after.
    std::vector<unsigned char> Finish();

    // The movie as it is being written; the muxer seeks back to patch sizes in.
    struct Buffer {
        std::vector<unsigned char> bytes;
        std::int64_t position = 0;
    };

private:
    void Encode(AVFrame* frame);

    int m_width;
    int m_height;
    int m_sourceWidth;
    std::int64_t m_frames;
    Buffer m_buffer;
    AVFormatContext* m_format;
    AVCodecContext* m_codec;
    AVStream* m_stream;
    AVFrame* m_frame;
    AVPacket* m_packet;
    SwsContext* m_scaler;
};

} // namespace Corvane
