/*
 * An emulated pedal for the system tests' VM: a USB MIDI 1.0 device written
 * in user space on gadgetfs, attached to the host through dummy_hcd, so that
 * the guest's own snd-usb-audio drives it as it drives a real pedal.
 *
 *   pedal_emulator --log FILE [--udc PATH] [--stop-after N --stop-ms T]
 *                  [--per-message-ms T] [--unplug-after N]
 *
 * FILE gets every SysEx message that reaches the OUT endpoint, one a line in
 * the format of `amidi -d -T monotonic`: "SECONDS.NANOSECONDS) F0 .. F7", the
 * time (CLOCK_MONOTONIC) when the packet holding its F0 was read. A message
 * cut short by a new F0, by another status byte or by an unplug is written as
 * far as it came, without F7. Other MIDI messages get a line of their own;
 * "# plugged" and "# unplugged" lines mark the device's sessions.
 *
 *   --stop-after N --stop-ms T  stop reading for T ms after message N (the
 *                               host's transfers stay pending meanwhile, as
 *                               with a pedal busy writing its flash); once,
 *                               messages being counted over the sessions
 *   --per-message-ms T          do not read for T ms after each message
 *   --unplug-after N            unplug after message N (stays unplugged)
 *
 * SIGUSR1 unplugs the pedal, SIGUSR2 plugs it in again (it enumerates anew);
 * SIGTERM and SIGINT unplug it and end the program. What it does goes to
 * stderr with CLOCK_MONOTONIC times. Run it under SCHED_FIFO: on a busy
 * emulated CPU it would otherwise stall by itself.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/gadgetfs.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define VENDOR_ID 0x1209
#define PRODUCT_ID 0x0001
#define EP_OUT_ADDRESS 0x02 /* dummy_udc's "ep2out-bulk" */
#define EP_IN_ADDRESS 0x81  /* dummy_udc's "ep1in-bulk" */
#define EP_OUT_NAME "ep2out-bulk"
#define EP_IN_NAME "ep1in-bulk"
#define MAX_MESSAGE (1 << 20)

static const char *const strings[] = { NULL, "Emulated", "Pedal", "0001" };

/*---------------------------------------------------------------------------
 * Options and state shared by the threads. */

static long stop_after = -1, stop_ms = 0, per_message_ms = 0, unplug_after = -1;
/* Whether the stop of --stop-after has been made: once a run, as the count of
   messages goes on over sessions. */
static int stopped;
static const char *udc_path = "/dev/gadget/dummy_udc";
static FILE *logf;
static int control_pipe[2] = { -1, -1 };
static pthread_mutex_t log_lock = PTHREAD_MUTEX_INITIALIZER;

static int ep0_fd = -1, ep_out_fd = -1, ep_in_fd = -1;
static pthread_t reader;
static int reader_running;
static volatile sig_atomic_t reader_quit;
static volatile sig_atomic_t reader_done;

/* The message being reassembled, and the count of whole ones. */
static unsigned char *message;
static size_t message_length;
static int in_sysex;
static struct timespec message_at;
static long messages_whole;

static double now_s(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec / 1e9;
}

static void say(const char *format, ...)
{
    va_list args;
    fprintf(stderr, "pedal: %.6f ", now_s());
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
}

static void die(const char *what)
{
    say("error: %s: %s", what, strerror(errno));
    exit(1);
}

/*---------------------------------------------------------------------------
 * The log. */

static void log_bytes(const struct timespec *at, const unsigned char *bytes, size_t n)
{
    size_t i;
    fprintf(logf, "%lld.%09ld)", (long long) at->tv_sec, at->tv_nsec);
    for (i = 0; i < n; i++)
        fprintf(logf, " %02X", bytes[i]);
    fputc('\n', logf);
    fflush(logf);
}

static void log_note(const char *what)
{
    pthread_mutex_lock(&log_lock);
    fprintf(logf, "# %s %.6f\n", what, now_s());
    fflush(logf);
    pthread_mutex_unlock(&log_lock);
}

/* A message that ends without its F7: what arrived of it. */
static void cut_message(const char *why)
{
    if (!in_sysex)
        return;
    pthread_mutex_lock(&log_lock);
    log_bytes(&message_at, message, message_length);
    pthread_mutex_unlock(&log_lock);
    say("message %ld cut after %zu bytes (%s)", messages_whole + 1, message_length, why);
    in_sysex = 0;
}

/*---------------------------------------------------------------------------
 * USB-MIDI event packets: the data bytes that each code index carries. */

static const int bytes_of_cin[16] = { 0, 0, 2, 3, 3, 1, 2, 3, 3, 3, 3, 3, 2, 2, 3, 1 };

/* One byte of the stream. Returns 1 when it completed a SysEx message. */
static int take_byte(unsigned char b, const struct timespec *at, unsigned char *other, size_t *other_n)
{
    if (b == 0xF0) {
        cut_message("a new F0");
        in_sysex = 1;
        message_at = *at;
        message[0] = b;
        message_length = 1;
        return 0;
    }
    if (b >= 0xF8) {                       /* real time: may come inside a message */
        pthread_mutex_lock(&log_lock);
        log_bytes(at, &b, 1);
        pthread_mutex_unlock(&log_lock);
        return 0;
    }
    if (in_sysex) {
        if (b == 0xF7 || b < 0x80) {
            if (message_length < MAX_MESSAGE)
                message[message_length++] = b;
            if (b == 0xF7) {
                pthread_mutex_lock(&log_lock);
                log_bytes(&message_at, message, message_length);
                pthread_mutex_unlock(&log_lock);
                in_sysex = 0;
                messages_whole++;
                return 1;
            }
            return 0;
        }
        cut_message("another status byte");
    }
    if (*other_n < 16)
        other[(*other_n)++] = b;
    return 0;
}

/* Returns the number of SysEx messages that the packets completed. With LAST
 * not negative, the packets after the one that completes message LAST are
 * left unread (a pedal that unplugs there).
 */
static int take_packets(const unsigned char *p, size_t n, const struct timespec *at, long last)
{
    size_t i;
    int j, done = 0;
    for (i = 0; i + 4 <= n && !(last >= 0 && messages_whole >= last); i += 4) {
        unsigned char other[16];
        size_t other_n = 0;
        int cin = p[i] & 0x0F;
        for (j = 0; j < bytes_of_cin[cin]; j++)
            done += take_byte(p[i + 1 + j], at, other, &other_n);
        if (other_n > 0) {
            pthread_mutex_lock(&log_lock);
            log_bytes(at, other, other_n);
            pthread_mutex_unlock(&log_lock);
        }
    }
    if (n % 4 != 0 && i >= n - n % 4)
        say("a transfer of %zu bytes, not whole packets", n);
    return done;
}

/*---------------------------------------------------------------------------
 * The OUT endpoint's reader. */

static void control(char c)
{
    if (write(control_pipe[1], &c, 1) != 1)
        say("error: control pipe: %s", strerror(errno));
}

/* Waits until AT, or until the reader is told to quit. */
static void pause_until(const struct timespec *at)
{
    while (!reader_quit && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, at, NULL) == EINTR)
        ;
}

static void add_ms(struct timespec *t, long ms)
{
    t->tv_sec += ms / 1000;
    t->tv_nsec += (ms % 1000) * 1000000L;
    if (t->tv_nsec >= 1000000000L) {
        t->tv_sec++;
        t->tv_nsec -= 1000000000L;
    }
}

static void *read_out_endpoint(void *unused)
{
    unsigned char buffer[512];
    (void) unused;
    while (!reader_quit) {
        struct timespec at;
        long before = messages_whole;
        int done;
        ssize_t n = read(ep_out_fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            say("OUT endpoint: %s", strerror(errno));
            break;
        }
        clock_gettime(CLOCK_MONOTONIC, &at);
        done = take_packets(buffer, (size_t) n, &at, before < unplug_after ? unplug_after : -1);
        if (done == 0)
            continue;
        if (unplug_after >= 0 && before < unplug_after && messages_whole >= unplug_after) {
            say("unplugging after message %ld", messages_whole);
            control('u');
            break;
        }
        if (!stopped && stop_after >= 0 && messages_whole >= stop_after) {
            stopped = 1;
            say("stopped reading after message %ld, for %ld ms", messages_whole, stop_ms);
            add_ms(&at, stop_ms);
            pause_until(&at);
            say("resumed reading");
        } else if (per_message_ms > 0) {
            add_ms(&at, per_message_ms * done);
            pause_until(&at);
        }
    }
    reader_done = 1;
    return NULL;
}

static void on_reader_signal(int sig)
{
    (void) sig;
}

static void start_reader(void)
{
    reader_quit = 0;
    reader_done = 0;
    if (pthread_create(&reader, NULL, read_out_endpoint, NULL) != 0)
        die("pthread_create");
    reader_running = 1;
}

/* Ends the reader: a signal interrupts its read or its pause, again until it
 * has noticed. */
static void stop_reader(void)
{
    struct timespec tick = { 0, 10 * 1000000L };
    if (!reader_running)
        return;
    reader_quit = 1;
    while (!reader_done) {
        pthread_kill(reader, SIGRTMIN);
        nanosleep(&tick, NULL);
    }
    pthread_join(reader, NULL);
    reader_running = 0;
}

/*---------------------------------------------------------------------------
 * Descriptors. */

#define CONFIG_TOTAL (9 + 9 + 9 + 9 + 65)

static size_t put_config(unsigned char *p, unsigned max_packet)
{
    static const unsigned char head[] = {
        /* configuration */
        9, USB_DT_CONFIG, CONFIG_TOTAL & 0xFF, CONFIG_TOTAL >> 8, 2, 1, 0, USB_CONFIG_ATT_ONE, 50,
        /* Audio Control interface, and its class-specific header naming the
         * MIDIStreaming interface */
        9, USB_DT_INTERFACE, 0, 0, 0, USB_CLASS_AUDIO, 1, 0, 0,
        9, 0x24, 1, 0x00, 0x01, 9, 0, 1, 1,
        /* MIDIStreaming interface */
        9, USB_DT_INTERFACE, 1, 0, 2, USB_CLASS_AUDIO, 3, 0, 0,
        /* MS header: 7 + jacks 30 + endpoints 28 */
        7, 0x24, 1, 0x00, 0x01, 65, 0,
        /* IN jacks: embedded 1, external 2 */
        6, 0x24, 2, 1, 1, 0,
        6, 0x24, 2, 2, 2, 0,
        /* OUT jacks: embedded 3 (from external IN 2), external 4 (from embedded IN 1) */
        9, 0x24, 3, 1, 3, 1, 2, 1, 0,
        9, 0x24, 3, 2, 4, 1, 1, 1, 0,
    };
    size_t n = sizeof head;
    memcpy(p, head, n);
    /* bulk OUT (audio's 9-byte form) and its MS endpoint descriptor: into
     * embedded IN jack 1 */
    {
        const unsigned char out[] = { 9, USB_DT_ENDPOINT, EP_OUT_ADDRESS, USB_ENDPOINT_XFER_BULK,
                                      max_packet & 0xFF, max_packet >> 8, 0, 0, 0,
                                      5, 0x25, 1, 1, 1 };
        const unsigned char in[] = { 9, USB_DT_ENDPOINT, EP_IN_ADDRESS, USB_ENDPOINT_XFER_BULK,
                                     max_packet & 0xFF, max_packet >> 8, 0, 0, 0,
                                     5, 0x25, 1, 1, 3 };
        memcpy(p + n, out, sizeof out);
        n += sizeof out;
        memcpy(p + n, in, sizeof in);
        n += sizeof in;
    }
    return n;
}

static size_t put_device(unsigned char *p)
{
    const unsigned char device[] = {
        18, USB_DT_DEVICE, 0x00, 0x02, 0, 0, 0, 64,
        VENDOR_ID & 0xFF, VENDOR_ID >> 8, PRODUCT_ID & 0xFF, PRODUCT_ID >> 8,
        0x00, 0x01, 1, 2, 3, 1
    };
    memcpy(p, device, sizeof device);
    return sizeof device;
}

/* An endpoint file's configuration: tag 1, full-speed, high-speed descriptor
 * (the standard 7 bytes: gadgetfs takes no audio extension). */
static int open_endpoint(const char *name, unsigned char address)
{
    char path[256];
    unsigned char buf[4 + 2 * USB_DT_ENDPOINT_SIZE];
    uint32_t tag = 1;
    int fd, speed;
    const char *slash = strrchr(udc_path, '/');
    snprintf(path, sizeof path, "%.*s/%s", (int) (slash - udc_path), udc_path, name);
    fd = open(path, O_RDWR);
    if (fd < 0) {
        say("error: open %s: %s", path, strerror(errno));
        return -1;
    }
    memcpy(buf, &tag, 4);
    for (speed = 0; speed < 2; speed++) {
        unsigned max_packet = speed == 0 ? 64 : 512;
        unsigned char *d = buf + 4 + speed * USB_DT_ENDPOINT_SIZE;
        d[0] = USB_DT_ENDPOINT_SIZE;
        d[1] = USB_DT_ENDPOINT;
        d[2] = address;
        d[3] = USB_ENDPOINT_XFER_BULK;
        d[4] = max_packet & 0xFF;
        d[5] = max_packet >> 8;
        d[6] = 0;
    }
    if (write(fd, buf, sizeof buf) != (ssize_t) sizeof buf) {
        say("error: configuring %s: %s", name, strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

static void close_endpoints(void)
{
    stop_reader();
    cut_message("the endpoints closed");
    if (ep_out_fd >= 0)
        close(ep_out_fd);
    if (ep_in_fd >= 0)
        close(ep_in_fd);
    ep_out_fd = ep_in_fd = -1;
}

static void configure(void)
{
    if (ep_out_fd >= 0)
        return;
    ep_in_fd = open_endpoint(EP_IN_NAME, EP_IN_ADDRESS);
    ep_out_fd = open_endpoint(EP_OUT_NAME, EP_OUT_ADDRESS);
    if (ep_in_fd < 0 || ep_out_fd < 0) {
        close_endpoints();
        return;
    }
    start_reader();
    say("configured");
}

/*---------------------------------------------------------------------------
 * Plugging in and out. */

static int plugs;
static void take_events(void);

static void plug(void)
{
    unsigned char buf[4 + 2 * CONFIG_TOTAL + 18];
    uint32_t tag = 0;
    size_t n = 4;
    if (ep0_fd >= 0)
        return;
    ep0_fd = open(udc_path, O_RDWR);
    if (ep0_fd < 0)
        die(udc_path);
    memcpy(buf, &tag, 4);
    n += put_config(buf + n, 64);
    n += put_config(buf + n, 512);
    n += put_device(buf + n);
    if (write(ep0_fd, buf, n) != (ssize_t) n)
        die("writing the descriptors");
    /* Non-blocking: events are read when poll says so, and this first read
     * tells gadgetfs that the requests it cannot answer itself come here. */
    if (fcntl(ep0_fd, F_SETFL, O_NONBLOCK) != 0)
        die("fcntl");
    take_events();
    plugs++;
    log_note("plugged");
    say("plugged in (session %d)", plugs);
}

static void unplug(void)
{
    if (ep0_fd < 0)
        return;
    close_endpoints();
    close(ep0_fd);
    ep0_fd = -1;
    log_note("unplugged");
    say("unplugged after %ld whole messages", messages_whole);
}

/*---------------------------------------------------------------------------
 * Control requests that gadgetfs passes on. */

static void reply(const void *data, size_t n, unsigned w_length)
{
    if (n > w_length)
        n = w_length;
    if (write(ep0_fd, data, n) < 0)
        say("control reply: %s", strerror(errno));
}

static void stall(const struct usb_ctrlrequest *c)
{
    char unused;
    if (c->bRequestType & USB_DIR_IN) {
        if (read(ep0_fd, &unused, 0) < 0 && errno != EL2HLT)
            say("stall: %s", strerror(errno));
    } else if (write(ep0_fd, &unused, 0) < 0 && errno != EL2HLT) {
        say("stall: %s", strerror(errno));
    }
}

static void acknowledge(void)
{
    char unused;
    if (read(ep0_fd, &unused, 0) < 0)
        say("acknowledge: %s", strerror(errno));
}

static void string_descriptor(unsigned index, unsigned w_length, const struct usb_ctrlrequest *c)
{
    unsigned char buf[2 + 2 * 64];
    size_t n = 2, i;
    if (index == 0) {
        buf[n++] = 0x09;
        buf[n++] = 0x04;
    } else if (index < sizeof strings / sizeof strings[0]) {
        for (i = 0; strings[index][i] && n + 2 <= sizeof buf; i++) {
            buf[n++] = (unsigned char) strings[index][i];
            buf[n++] = 0;
        }
    } else {
        stall(c);
        return;
    }
    buf[0] = (unsigned char) n;
    buf[1] = USB_DT_STRING;
    reply(buf, n, w_length);
}

static void setup(const struct usb_ctrlrequest *c)
{
    unsigned value = c->wValue, length = c->wLength;
    unsigned char zeros[2] = { 0, 0 };
    if ((c->bRequestType & USB_TYPE_MASK) == USB_TYPE_STANDARD) {
        switch (c->bRequest) {
        case USB_REQ_GET_DESCRIPTOR:
            if ((value >> 8) == USB_DT_STRING) {
                string_descriptor(value & 0xFF, length, c);
                return;
            }
            break;
        case USB_REQ_SET_CONFIGURATION:
            if (value == 0)
                close_endpoints();
            else
                configure();
            acknowledge();
            return;
        case USB_REQ_SET_INTERFACE:
            acknowledge();
            return;
        case USB_REQ_GET_INTERFACE:
            reply(zeros, 1, length);
            return;
        case USB_REQ_GET_STATUS:
            reply(zeros, 2, length);
            return;
        case USB_REQ_CLEAR_FEATURE:
        case USB_REQ_SET_FEATURE:
            acknowledge();
            return;
        }
    }
    say("stalling request %02x.%02x value %04x index %04x length %u",
        c->bRequestType, c->bRequest, value, c->wIndex, length);
    stall(c);
}

static void take_events(void)
{
    struct usb_gadgetfs_event events[5];
    ssize_t n = read(ep0_fd, events, sizeof events);
    size_t i;
    if (n < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EIDRM)
            say("ep0: %s", strerror(errno));
        return;
    }
    for (i = 0; i < (size_t) n / sizeof events[0]; i++) {
        switch (events[i].type) {
        case GADGETFS_CONNECT:
            say("enumerating (connected at %s speed)",
                events[i].u.speed == USB_SPEED_HIGH ? "high" : "full");
            break;
        case GADGETFS_DISCONNECT:
            say("disconnected by the host");
            close_endpoints();
            break;
        case GADGETFS_SUSPEND:
            say("suspended");
            break;
        case GADGETFS_SETUP:
            setup(&events[i].u.setup);
            break;
        default:
            break;
        }
    }
}

/*---------------------------------------------------------------------------*/

static void on_signal(int sig)
{
    char c = sig == SIGUSR1 ? 'u' : sig == SIGUSR2 ? 'p' : 'q';
    if (write(control_pipe[1], &c, 1) < 0) {
        /* nothing to be done in a handler */
    }
}

static long number(const char *s)
{
    char *end;
    long v = strtol(s, &end, 10);
    if (*s == '\0' || *end != '\0' || v < 0) {
        fprintf(stderr, "pedal: not a number: %s\n", s);
        exit(2);
    }
    return v;
}

int main(int argc, char **argv)
{
    const char *log_path = NULL;
    struct sigaction sa;
    int i, quit = 0;

    for (i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (i + 1 >= argc) {
            fprintf(stderr, "pedal: %s wants a value\n", a);
            return 2;
        }
        if (strcmp(a, "--log") == 0) log_path = argv[++i];
        else if (strcmp(a, "--udc") == 0) udc_path = argv[++i];
        else if (strcmp(a, "--stop-after") == 0) stop_after = number(argv[++i]);
        else if (strcmp(a, "--stop-ms") == 0) stop_ms = number(argv[++i]);
        else if (strcmp(a, "--per-message-ms") == 0) per_message_ms = number(argv[++i]);
        else if (strcmp(a, "--unplug-after") == 0) unplug_after = number(argv[++i]);
        else {
            fprintf(stderr, "pedal: unknown option %s\n", a);
            return 2;
        }
    }
    if (log_path == NULL || strrchr(udc_path, '/') == NULL) {
        fprintf(stderr, "usage: pedal_emulator --log FILE [--udc /dev/gadget/UDC] [--stop-after N --stop-ms T]"
                        " [--per-message-ms T] [--unplug-after N]\n");
        return 2;
    }
    logf = fopen(log_path, "w");
    if (logf == NULL)
        die(log_path);
    message = malloc(MAX_MESSAGE);
    if (message == NULL)
        die("malloc");
    if (pipe2(control_pipe, O_CLOEXEC) != 0)
        die("pipe");

    memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, NULL);
    sigaction(SIGUSR2, &sa, NULL);
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    /* No SA_RESTART: it interrupts the reader's blocking read. */
    sa.sa_handler = on_reader_signal;
    sa.sa_flags = 0;
    sigaction(SIGRTMIN, &sa, NULL);

    plug();
    while (!quit) {
        struct pollfd fds[2] = { { control_pipe[0], POLLIN, 0 }, { ep0_fd, POLLIN, 0 } };
        int n = poll(fds, ep0_fd >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            die("poll");
        }
        if (fds[0].revents & POLLIN) {
            char c;
            if (read(control_pipe[0], &c, 1) == 1) {
                if (c == 'u')
                    unplug();
                else if (c == 'p')
                    plug();
                else
                    quit = 1;
            }
            continue;
        }
        if (ep0_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP)))
            take_events();
    }
    unplug();
    say("ended");
    fclose(logf);
    return 0;
}
