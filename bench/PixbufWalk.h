#pragma once

// Playing a gdk-pixbuf animation as a viewer does, for the benchmarks that set loaders side by
// side: each does the same work whichever loader made the animation.

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>

// Walks the animation through steps steps (at least one), each at the time its delay says, and
// touches each step's pixels, so that every frame is made and handed out. The iterator still
// counts time in the GTimeVal that GLib has deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
inline void WalkAnimation(GdkPixbufAnimation* animation, int steps)
{
    GTimeVal time { 1000000, 0 };
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
    uint64_t checksum = 0;
    for (int step = 0; step < std::max(steps, 1); ++step) {
        GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter);
        if (pixbuf != nullptr)
            checksum += gdk_pixbuf_read_pixels(pixbuf)[0];
        int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
        if (delay < 0)
            break;
        g_time_val_add(&time, static_cast<glong>(delay) * 1000);
        gdk_pixbuf_animation_iter_advance(iter, &time);
    }
    benchmark::DoNotOptimize(checksum);
    g_object_unref(iter);
}
G_GNUC_END_IGNORE_DEPRECATIONS
