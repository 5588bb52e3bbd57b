/* The native reference of the RTSP benchmark: the H.264 clip the loopback
 * camera plays, decoded by libavcodec on one thread and converted by
 * libswscale to 24-bit BGR, as the views' decoder does, with nothing else.
 * Built and run natively by bench/rtsp/run_rtsp_bench against Debian's
 * FFmpeg libraries (the release the Windows build is made from), with the
 * headers of that build.
 *
 *   decode_reference CLIP [threads fps seconds]
 *
 * Without threads: one thread decodes the whole clip flat out. With them:
 * as many threads each decode the clip at fps pictures a second for the
 * given seconds, as the views do side by side. Prints processor time per
 * picture (the threads' own, CLOCK_THREAD_CPUTIME_ID), decoding alone and
 * decoding with conversion. */
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct Run {
    const char* clip;
    int fps;      /* 0: flat out, the whole clip once */
    double seconds;
    long pictures;
    double decodeSeconds;  /* processor time in decoding */
    double totalSeconds;   /* processor time in decoding and converting */
    int failed;
};

static double ThreadCpu(void) {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void* Decode(void* parameter) {
    struct Run* run = parameter;
    AVFormatContext* format = NULL;
    if (avformat_open_input(&format, run->clip, NULL, NULL) < 0 || avformat_find_stream_info(format, NULL) < 0) {
        run->failed = 1;
        return NULL;
    }
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, NULL, 0);
    const AVCodec* codec = video >= 0 ? avcodec_find_decoder(format->streams[video]->codecpar->codec_id) : NULL;
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : NULL;
    if (!context || avcodec_parameters_to_context(context, format->streams[video]->codecpar) < 0) {
        run->failed = 1;
        return NULL;
    }
    context->thread_count = 1;
    if (avcodec_open2(context, codec, NULL) < 0) {
        run->failed = 1;
        return NULL;
    }
    /* All packets in memory first: reading the file is not measured. */
    AVPacket** packets = NULL;
    size_t count = 0, capacity = 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) {
            if (count == capacity) {
                capacity = capacity ? 2 * capacity : 256;
                packets = realloc(packets, capacity * sizeof *packets);
            }
            packets[count++] = av_packet_clone(packet);
        }
        av_packet_unref(packet);
    }
    AVFrame* picture = av_frame_alloc();
    struct SwsContext* converter = NULL;
    uint8_t* bgr = NULL;
    int stride = 0;
    const double start = Now();
    long next = 0;
    double decodeSeconds = 0, totalSeconds = 0;
    long pictures = 0;
    int first = 1;
    for (size_t i = 0;; ++i) {
        if (run->fps == 0 && i == count) break;
        if (run->fps > 0 && Now() - start >= run->seconds) break;
        const double t0 = ThreadCpu();
        if (i % count == 0 && i > 0) avcodec_flush_buffers(context);
        if (avcodec_send_packet(context, packets[i % count]) < 0) continue;
        int got = 0;
        while (avcodec_receive_frame(context, picture) == 0) {
            const double t1 = ThreadCpu();
            if (!bgr) {
                stride = (picture->width * 3 + 3) & ~3;
                bgr = malloc((size_t)stride * picture->height);
            }
            converter = sws_getCachedContext(converter, picture->width, picture->height, picture->format,
                                             picture->width, picture->height, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                             NULL, NULL, NULL);
            uint8_t* planes[4] = {bgr + (size_t)stride * (picture->height - 1), NULL, NULL, NULL};
            int strides[4] = {-stride, 0, 0, 0};
            sws_scale(converter, (const uint8_t* const*)picture->data, picture->linesize, 0, picture->height, planes,
                      strides);
            const double t2 = ThreadCpu();
            /* The first picture touches new memory: not measured. */
            if (!first) {
                decodeSeconds += t1 - t0;
                totalSeconds += t2 - t0;
                ++pictures;
            }
            first = 0;
            got = 1;
        }
        (void)got;
        if (run->fps > 0) {
            ++next;
            const double wait = start + (double)next / run->fps - Now();
            if (wait > 0) {
                struct timespec w = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
                nanosleep(&w, NULL);
            }
        }
    }
    run->pictures = pictures;
    run->decodeSeconds = decodeSeconds;
    run->totalSeconds = totalSeconds;
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) {
        fprintf(stderr, "usage: decode_reference CLIP [threads fps seconds]\n");
        return 2;
    }
    const int threads = argc == 5 ? atoi(argv[2]) : 1;
    const int fps = argc == 5 ? atoi(argv[3]) : 0;
    const double seconds = argc == 5 ? atof(argv[4]) : 0;
    if (threads < 1 || threads > 64) return 2;
    struct Run runs[64];
    pthread_t ids[64];
    for (int i = 0; i < threads; ++i) {
        memset(&runs[i], 0, sizeof runs[i]);
        runs[i].clip = argv[1];
        runs[i].fps = fps;
        runs[i].seconds = seconds;
        pthread_create(&ids[i], NULL, Decode, &runs[i]);
    }
    long pictures = 0;
    double decodeSeconds = 0, totalSeconds = 0;
    for (int i = 0; i < threads; ++i) {
        pthread_join(ids[i], NULL);
        if (runs[i].failed) {
            fprintf(stderr, "decode_reference: %s cannot be decoded\n", argv[1]);
            return 1;
        }
        pictures += runs[i].pictures;
        decodeSeconds += runs[i].decodeSeconds;
        totalSeconds += runs[i].totalSeconds;
    }
    if (pictures == 0) return 1;
    printf("result %d %d %ld %.3f %.3f\n", threads, fps, pictures, 1000.0 * decodeSeconds / pictures,
           1000.0 * totalSeconds / pictures);
    return 0;
}
