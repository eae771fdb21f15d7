// What reaches the screen of an X display: the server's time of every large drawing into its windows
// (at least MIN_AREA pixels in one rectangle: a frame of the demo's window or of a browser's page, not a
// title bar), seen through the DAMAGE extension, one line per distinct millisecond of the server's clock.
// The server stamps each event as it draws, so a watcher kept waiting by a busy machine still reads the
// right times, and a program that hands frames on without waiting for them is measured by what is drawn.
// Usage: screen_updates SECONDS  (DISPLAY names the display)
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { MIN_AREA = 200000 };

static double seconds_since(const struct timespec *start) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start->tv_sec) + (double)(now.tv_nsec - start->tv_nsec) / 1e9;
}

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 30;
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fputs("screen_updates: cannot open the display\n", stderr);
        return 2;
    }
    int event_base, error_base;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        fputs("screen_updates: the display has no DAMAGE extension\n", stderr);
        return 2;
    }
    XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XFlush(display);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    unsigned long last = 0;
    for (double left = seconds; left > 0; left = seconds - seconds_since(&start)) {
        if (!XPending(display)) {
            struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, (int)(left * 1000) + 1);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type != event_base + XDamageNotify) continue;
        const XDamageNotifyEvent *d = (const XDamageNotifyEvent *)&e;
        if ((long)d->area.width * d->area.height < MIN_AREA || d->timestamp == last) continue;
        last = d->timestamp;
        printf("%lu\n", last);
        fflush(stdout);
    }
    return 0;
}
