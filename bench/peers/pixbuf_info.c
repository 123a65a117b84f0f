/* The start-up peer of `anicursor info`: a small gdk-pixbuf program that reads one animated
 * cursor (its loader decodes every frame as it reads) and prints one line about it. */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: pixbuf_info FILE\n");
        return 2;
    }
    GError* error = NULL;
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(argv[1], &error);
    if (animation == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], error != NULL ? error->message : "not read");
        g_clear_error(&error);
        return 1;
    }
    printf("%s: %dx%d%s\n", argv[1], gdk_pixbuf_animation_get_width(animation),
        gdk_pixbuf_animation_get_height(animation),
        gdk_pixbuf_animation_is_static_image(animation) ? " static" : " animated");
    g_object_unref(animation);
    return 0;
}
