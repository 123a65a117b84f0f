// The gdk-pixbuf loader on arbitrary bytes, as a GTK program reaches it: a GdkPixbufLoader of
// our type fed the bytes in pieces, then the animation it gives walked over its first steps.
// The loaders cache that lists the module is written here, as gdk-pixbuf-query-loaders writes
// it, since that program cannot open a module built with the sanitizers.
#include "fuzz/FuzzOutcome.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string cache = "/tmp/fuzz-pixbuf-loader-" + std::to_string(getpid()) + ".cache";
    if (FILE* out = std::fopen(cache.c_str(), "w")) {
        std::fprintf(out,
            "\"%s\"\n\"ani-navi\" 0 \"gdk-pixbuf\" \"Windows animated cursor\" \"LGPL\"\n"
            "\"image/x-navi-animation\" \"application/x-navi-animation\" \"\"\n\"ani\" \"\"\n"
            "\"RIFF    ACON\" \"    xxxx    \" 100\n\n",
            ANI_PIXBUF_LOADER);
        std::fclose(out);
    }
    setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
    // The cache is read once, by the first loader made; then it may go.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ani-navi", nullptr);
    if (loader != nullptr) {
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
    std::remove(cache.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ani-navi", &error);
    if (loader == nullptr) {
        std::fprintf(
            stderr, "fuzz_pixbuf_loader: no loader of ours: %s\n", error != nullptr ? error->message : "");
        std::abort();
    }
    bool fed = true;
    for (size_t at = 0; fed && at < size; at += 1000)
        fed = gdk_pixbuf_loader_write(loader, data + at, std::min<size_t>(1000, size - at), &error) != FALSE;
    g_clear_error(&error);
    bool closed = gdk_pixbuf_loader_close(loader, &error) != FALSE;
    g_clear_error(&error);
    bool accepted = false;
    GdkPixbufAnimation* animation = fed && closed ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
    if (animation != nullptr) {
        accepted = true;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GTimeVal time { 1000000, 0 };
        GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
        for (int k = 0; k < 8; ++k) {
            int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
            if (gdk_pixbuf_animation_iter_get_pixbuf(iter) == nullptr)
                std::abort();
            g_time_val_add(&time, static_cast<glong>(std::clamp(delay, 1, 1000000)) * 1000);
            gdk_pixbuf_animation_iter_advance(iter, &time);
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(iter);
    }
    g_object_unref(loader);
    return accepted ? fuzz::Accepted() : fuzz::Refused();
}
