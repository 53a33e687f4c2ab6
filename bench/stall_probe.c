/* Measures how long a window's user-interface thread keeps an X client waiting: sends the
 * window a _NET_WM_PING every 20 ms and times each answer, less the wait of a trivial reference
 * client (a child process of the probe that only answers pings) pinged in the same tick, so the
 * X server's and the machine's own delays are not counted.
 * Usage: stall_probe WINDOW_ID SECONDS
 * Prints one line: pings sent and answered, the longest stall, when it was, and percentiles. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define TICK_MS 20
#define SETTLE_MS 2000 /* after the last ping, for the answers still on their way */
#define EPISODE_MS 20  /* stalls longer than this are listed, each with its peak and time */
#define EPISODES_SHOWN 5

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void answer_ping(Display *display, XEvent *event, Atom protocols, Atom ping) {
    Window root = DefaultRootWindow(display);
    if (event->type != ClientMessage || event->xclient.message_type != protocols ||
        (Atom)event->xclient.data.l[0] != ping || event->xclient.window == root) {
        return;
    }
    XEvent reply = *event;
    reply.xclient.window = root;
    /* as Qt answers */
    XSendEvent(display, root, False, StructureNotifyMask | SubstructureRedirectMask, &reply);
    XFlush(display);
}

/* The reference client: a window that answers pings at once, until the probe ends it. */
static void run_reference(int report_fd) {
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        _exit(1);
    }
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetWMProtocols(display, window, &ping, 1);
    XFlush(display);
    unsigned long id = window;
    if (write(report_fd, &id, sizeof id) != (ssize_t)sizeof id) {
        _exit(1);
    }
    close(report_fd);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        answer_ping(display, &event, protocols, ping);
    }
}

static int compare(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: stall_probe WINDOW_ID SECONDS\n");
        return 2;
    }
    Window target = (Window)strtoul(argv[1], NULL, 0);
    long seconds = strtol(argv[2], NULL, 10);
    if (target == 0 || seconds <= 0 || seconds > 3600) {
        fprintf(stderr, "usage: stall_probe WINDOW_ID SECONDS\n");
        return 2;
    }

    /* The reference client is forked before this process opens its own display connection. */
    int fds[2];
    if (pipe(fds) != 0) {
        perror("stall_probe: pipe");
        return 1;
    }
    pid_t child = fork();
    if (child < 0) {
        perror("stall_probe: fork");
        return 1;
    }
    if (child == 0) {
        close(fds[0]);
        run_reference(fds[1]);
    }
    close(fds[1]);
    unsigned long reference_id = 0;
    ssize_t got = read(fds[0], &reference_id, sizeof reference_id);
    close(fds[0]);
    Display *display = got == (ssize_t)sizeof reference_id ? XOpenDisplay(NULL) : NULL;
    if (!display) {
        fprintf(stderr, "stall_probe: no reference client or no display\n");
        kill(child, SIGTERM);
        waitpid(child, NULL, 0);
        return 1;
    }
    Window reference = (Window)reference_id;
    Window root = DefaultRootWindow(display);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* the answers go to the root window, to clients listening for its structure (as Qt sends
     * them) or its substructure (as window managers are told to expect) */
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    long ticks = seconds * 1000 / TICK_MS;
    double *sent = calloc((size_t)ticks, sizeof *sent);
    double *target_wait = calloc((size_t)ticks, sizeof *target_wait);
    double *reference_wait = calloc((size_t)ticks, sizeof *reference_wait);
    if (!sent || !target_wait || !reference_wait) {
        fprintf(stderr, "stall_probe: out of memory\n");
        return 1;
    }
    for (long i = 0; i < ticks; ++i) {
        target_wait[i] = reference_wait[i] = -1;
    }

    double start = now_ms();
    long next = 0;
    for (;;) {
        double t = now_ms();
        if (next < ticks && t >= start + (double)next * TICK_MS) {
            sent[next] = t;
            Window to[2] = {target, reference};
            for (int k = 0; k < 2; ++k) {
                XEvent event;
                memset(&event, 0, sizeof event);
                event.xclient.type = ClientMessage;
                event.xclient.window = to[k];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = (long)ping;
                event.xclient.data.l[1] = next + 1; /* the timestamp names the tick */
                event.xclient.data.l[2] = (long)to[k];
                XSendEvent(display, to[k], False, NoEventMask, &event);
            }
            XFlush(display);
            ++next;
            continue;
        }
        if (next >= ticks && t >= start + (double)ticks * TICK_MS + SETTLE_MS) {
            break;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                (Atom)event.xclient.data.l[0] != ping) {
                continue;
            }
            long tick = event.xclient.data.l[1] - 1;
            if (tick < 0 || tick >= next) {
                continue;
            }
            double *wait = (Window)event.xclient.data.l[2] == target      ? target_wait
                           : (Window)event.xclient.data.l[2] == reference ? reference_wait
                                                                          : NULL;
            if (wait && wait[tick] < 0) {
                wait[tick] = now_ms() - sent[tick];
            }
        }
        double due = next < ticks ? start + (double)next * TICK_MS
                                  : start + (double)ticks * TICK_MS + SETTLE_MS;
        int timeout = (int)(due - now_ms());
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, timeout > 0 ? timeout : 0);
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);

    /* A ping the window never answered counts as a stall lasting to the end of the run. */
    double end = now_ms();
    double *stalls = calloc((size_t)ticks, sizeof *stalls);
    long answered = 0, compared = 0, worst_tick = -1;
    double worst = 0, reference_worst = 0;
    /* consecutive pings held up by one stall make one episode */
    long episodes = 0;
    int in_episode = 0;
    double episode_peak[EPISODES_SHOWN], episode_at[EPISODES_SHOWN];
    for (long i = 0; i < ticks; ++i) {
        if (reference_wait[i] < 0) {
            continue; /* nothing to compare with */
        }
        if (reference_wait[i] > reference_worst) {
            reference_worst = reference_wait[i];
        }
        double waited = target_wait[i] >= 0 ? target_wait[i] : end - sent[i];
        answered += target_wait[i] >= 0;
        double stall = waited - reference_wait[i];
        stalls[compared++] = stall > 0 ? stall : 0;
        if (stall > worst) {
            worst = stall;
            worst_tick = i;
        }
        if (stall <= EPISODE_MS) {
            in_episode = 0;
            continue;
        }
        if (!in_episode) {
            in_episode = 1;
            if (episodes < EPISODES_SHOWN) {
                episode_peak[episodes] = 0;
                episode_at[episodes] = (sent[i] - start) / 1000.0;
            }
            ++episodes;
        }
        if (episodes <= EPISODES_SHOWN && stall > episode_peak[episodes - 1]) {
            episode_peak[episodes - 1] = stall;
        }
    }
    qsort(stalls, (size_t)compared, sizeof *stalls, compare);
    printf("pings %ld answered %ld compared %ld longest-stall %.1f ms at %.1f s p99 %.1f ms "
           "median %.1f ms reference-longest %.1f ms\n",
           ticks, answered, compared, worst,
           worst_tick >= 0 ? (sent[worst_tick] - start) / 1000.0 : 0.0,
           compared ? stalls[(compared * 99) / 100] : 0.0, compared ? stalls[compared / 2] : 0.0,
           reference_worst);
    printf("  stalls over %d ms: %ld", EPISODE_MS, episodes);
    for (long k = 0; k < episodes && k < EPISODES_SHOWN; ++k) {
        printf("%s%.1f ms at %.1f s", k ? ", " : " (", episode_peak[k], episode_at[k]);
    }
    printf("%s\n", episodes ? ")" : "");
    XCloseDisplay(display);
    free(sent);
    free(target_wait);
    free(reference_wait);
    free(stalls);
    return answered > 0 ? 0 : 1;
}
