/*
 * A recorder of a raw MIDI input for the system tests' VM:
 *
 *   rawmidi_recorder DEVICE        (for example /dev/snd/midiC0D0)
 *
 * It writes what arrives to stdout in the format of `amidi -d -T monotonic`:
 * one message a line, "SECONDS.NANOSECONDS) F0...F7" (other status bytes
 * also begin a line), after a first line "# recording DEVICE" once the
 * device is open and set up. The time of a line is the kernel's, not the
 * recorder's: the device is read in the raw MIDI core's time-stamp framing,
 * where each piece of data gets CLOCK_MONOTONIC as the core receives it, that
 * is while the sender's data is being delivered to the port. However late
 * the recorder is scheduled to read, the times stay where the data arrived
 * (amidi -T stamps data when it reads it). The input buffer is the largest
 * the core allows (1 MiB, several hundred messages of 600 bytes), and data
 * that found it full is reported on a "# lost" line and on stderr.
 *
 * It runs until it is killed; each batch read is flushed at once, so that a
 * reader of the file sees a message as soon as the recorder has read it.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sound/asound.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define BUFFER_BYTES (1024 * 1024)

typedef struct snd_rawmidi_framing_tstamp frame_t;

static int at_line_start = 1;

/* One byte of the stream, stamped with the time of the frame holding it. */
static void put_byte(unsigned char b, const frame_t *f)
{
    if (b >= 0x80 && b != 0xF7) {
        if (!at_line_start) putchar('\n');
        printf("%llu.%09u) ", (unsigned long long) f->tv_sec, (unsigned) f->tv_nsec);
        at_line_start = 0;
    } else if (at_line_start) {
        /* Data before any status byte (the tail of a message that began
         * before the recorder): a line of its own. */
        printf("%llu.%09u) ", (unsigned long long) f->tv_sec, (unsigned) f->tv_nsec);
        at_line_start = 0;
    }
    printf("%02X", b);
    if (b == 0xF7) { putchar('\n'); at_line_start = 1; }
}

int main(int argc, char **argv)
{
    static unsigned char buf[64 * 1024];
    struct snd_rawmidi_params params;
    struct snd_rawmidi_status status;
    size_t held = 0;
    unsigned long long lost = 0;
    int version = SNDRV_RAWMIDI_VERSION;
    int fd;

    if (argc != 2) {
        fprintf(stderr, "usage: rawmidi_recorder DEVICE\n");
        return 2;
    }
    fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "rawmidi_recorder: cannot open %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    /* The core ignores the framing mode of a program that does not say it
     * knows the protocol version that brought it. */
    if (ioctl(fd, SNDRV_RAWMIDI_IOCTL_USER_PVERSION, &version) < 0) {
        fprintf(stderr, "rawmidi_recorder: %s: cannot set the protocol version: %s\n", argv[1], strerror(errno));
        return 1;
    }
    memset(&params, 0, sizeof params);
    params.stream = SNDRV_RAWMIDI_STREAM_INPUT;
    params.buffer_size = BUFFER_BYTES;
    params.avail_min = sizeof(frame_t);
    params.no_active_sensing = 1;
    params.mode = SNDRV_RAWMIDI_MODE_FRAMING_TSTAMP | SNDRV_RAWMIDI_MODE_CLOCK_MONOTONIC;
    if (ioctl(fd, SNDRV_RAWMIDI_IOCTL_PARAMS, &params) < 0) {
        fprintf(stderr, "rawmidi_recorder: %s takes no time-stamp framing: %s\n", argv[1], strerror(errno));
        return 1;
    }
    printf("# recording %s\n", argv[1]);
    fflush(stdout);

    for (;;) {
        ssize_t n = read(fd, buf + held, sizeof buf - held);
        size_t i;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fprintf(stderr, "rawmidi_recorder: read: %s\n", n < 0 ? strerror(errno) : "end of file");
            return 1;
        }
        held += (size_t) n;
        /* Whole frames only; a part of one waits for the rest. */
        for (i = 0; i + sizeof(frame_t) <= held; i += sizeof(frame_t)) {
            frame_t f;
            unsigned j;
            memcpy(&f, buf + i, sizeof f);
            if (f.frame_type != 0) continue;
            for (j = 0; j < f.length && j < SNDRV_RAWMIDI_FRAMING_DATA_LENGTH; j++) put_byte(f.data[j], &f);
        }
        memmove(buf, buf + i, held - i);
        held -= i;

        memset(&status, 0, sizeof status);
        status.stream = SNDRV_RAWMIDI_STREAM_INPUT;
        if (ioctl(fd, SNDRV_RAWMIDI_IOCTL_STATUS, &status) == 0 && status.xruns > 0) {
            lost += status.xruns;
            if (!at_line_start) { putchar('\n'); at_line_start = 1; }
            printf("# lost %llu bytes so far: the input buffer was full\n", lost);
            fprintf(stderr, "rawmidi_recorder: lost %llu bytes so far: the input buffer was full\n", lost);
        }
        fflush(stdout);
    }
}
