// video.h - videos through the ffmpeg program: the container and codecs
// that the file's extension names, frames fed through a pipe, the sound
// from a WAV file. ffmpeg writes FILE.part beside the file, renamed to
// FILE when it is done; a failure removes it and names the step.
//
//   std::string error;
//   const VideoFormat* f = video_format_for("clip.webm", false, &error);  // VP9 + Opus
//   video_check(f, "/out/clip.webm", &error);      // ffmpeg, its encoders, the folder
//   VideoSettings s{f, "/out/clip.webm", 1920, 1080, FrameRate{30000, 1001}, ...};
//   VideoEncoder v;
//   video_start(&v, s, &error);
//   video_write(&v, planes, bytes, &error);        // one frame
//   video_finish(&v, &error);                      // or video_abandon(&v)
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "runtime/fixed_step.h"
#include "yuv.h"

struct VideoCodec {
    const char* name;          // as messages say it: "H.264"
    const char* encoder;       // ffmpeg's encoder
    bool yuv;                  // frames go in as Y'CbCr 4:2:0, else as bgr0
    int quality_default;       // CRF-like: lower is better; -1 when lossless
    int quality_worst;
    const char* preset_default;  // nullptr when the codec has none
};

struct AudioCodec {
    const char* name;     // "AAC"
    const char* encoder;  // ffmpeg's encoder
    const char* bitrate;  // nullptr when lossless
};

struct VideoFormat {
    const char* extension;  // ".mp4"
    bool lossless;
    const char* muxer;      // ffmpeg's name of the container
    const VideoCodec* video;
    const AudioCodec* audio;
};

// The speed settings --preset takes, fastest first (x264's names; VP9
// maps them onto its own).
extern const char* const kVideoPresets[];
extern const int kVideoPresetCount;

// The sound of a video: 48 kHz, the rate of video.
constexpr int kVideoSoundFrequency = 48000;

// The format the path's extension names (with --lossless, for .mkv), or
// nullptr with the reason.
const VideoFormat* video_format_for(const std::string& path, bool lossless, std::string* error);
// "" when the preset is one the format takes, else the reason.
std::string video_preset_problem(const VideoFormat* format, const std::string& preset);
std::string video_quality_problem(const VideoFormat* format, int quality);

// The path of the ffmpeg program, or "" when it is not installed.
std::string find_ffmpeg();
// ffmpeg is there, has the format's encoders, and the file's folder
// exists and may be written.
bool video_check(const VideoFormat* format, const std::string& path, std::string* error);

struct VideoSettings {
    const VideoFormat* format = nullptr;
    std::string path;
    int width = 0, height = 0;
    FrameRate rate;
    int quality = -1;         // -1: the codec's default
    std::string preset;       // "": the codec's default
    std::string sound_wav;    // "": no sound
    int64_t frames = 0;       // how many will come, for messages
};

struct VideoEncoder {
    pid_t child = -1;
    int fd = -1;          // frames go in here
    int messages = -1;    // ffmpeg's standard error: a file without a name
    std::string path;     // the finished file
    std::string partial;  // what ffmpeg writes until it is done
    int64_t written = 0, frames = 0;
};

// The bytes of one frame for the pipe: 4:2:0 planes or bgr0 pixels.
size_t video_frame_bytes(const VideoFormat* format, int width, int height);
// The matrix the frames are converted with and the stream is tagged with.
YuvMatrix video_matrix(int height);

bool video_start(VideoEncoder* v, const VideoSettings& settings, std::string* error);
bool video_write(VideoEncoder* v, const void* frame, size_t bytes, std::string* error);
// Ends the stream, waits for ffmpeg, renames the file into place.
bool video_finish(VideoEncoder* v, std::string* error);
// Stops ffmpeg and removes what it wrote.
void video_abandon(VideoEncoder* v);
