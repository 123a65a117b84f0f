// A gdk-pixbuf loader for animated cursors: the cursor is read by the component's own reader
// (TANICursor::SetFields) and each frame is the image that the component's drawing selects,
// as the platform's icon decoder gives it, with the values the file stores. A loader runs inside every
// program that opens an image, so it installs no backend, changes nothing global and holds every file to the
// pixel budget of its size: a file past it is refused with the reason.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmodule.h>

#include "ANICursorList/TANICursor.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Graphics/TIcon.h"
#include "plugins/StoredImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// What the animation holds: one picture per frame, shared by the steps that show it, and the
// delay and start of every step in milliseconds.
struct TAniSteps {
    std::vector<GdkPixbuf*> Frames;
    std::vector<int> StepFrame;
    std::vector<int> Delays;
    // Starts[k] is when step k begins within one cycle; Starts.back() is the cycle's length.
    std::vector<int64_t> Starts;
    int Width = 0;
    int Height = 0;

    ~TAniSteps()
    {
        for (GdkPixbuf* frame : Frames)
            g_object_unref(frame);
    }
};

} // namespace

G_BEGIN_DECLS

// NOLINTBEGIN: the GObject type machinery's own declarations.
typedef struct {
    GdkPixbufAnimation Parent;
    TAniSteps* Steps;
} AniNaviAnimation;
typedef struct {
    GdkPixbufAnimationClass Parent;
} AniNaviAnimationClass;
typedef struct {
    GdkPixbufAnimationIter Parent;
    AniNaviAnimation* Animation;
    int64_t StartMs;
    // Where in a cycle the iterator was last advanced to.
    int64_t AtMs;
    int Step;
} AniNaviAnimationIter;
typedef struct {
    GdkPixbufAnimationIterClass Parent;
} AniNaviAnimationIterClass;

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
G_DEFINE_TYPE(AniNaviAnimation, ani_navi_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(AniNaviAnimationIter, ani_navi_animation_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)
G_GNUC_END_IGNORE_DEPRECATIONS
// NOLINTEND

G_END_DECLS

namespace {

constexpr uint32_t MaxDelayMs = G_MAXINT;

// A rate in jiffies (the file's 32-bit field, read unsigned) as milliseconds: rate x 1000 / 60
// in integer arithmetic, held to what a delay of gdk-pixbuf holds.
int DelayMs(int32_t rate)
{
    uint64_t ms = uint64_t { static_cast<uint32_t>(rate) } * 1000u / 60u;
    return static_cast<int>(std::min<uint64_t>(ms, MaxDelayMs));
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
int64_t TimeMs(const GTimeVal* time)
{
    if (time != nullptr)
        return int64_t { time->tv_sec } * 1000 + time->tv_usec / 1000;
    return g_get_real_time() / 1000;
}
G_GNUC_END_IGNORE_DEPRECATIONS

AniNaviAnimation* AnimationOf(GdkPixbufAnimation* animation)
{
    return reinterpret_cast<AniNaviAnimation*>(animation);
}

AniNaviAnimationIter* IterOf(GdkPixbufAnimationIter* iter)
{
    return reinterpret_cast<AniNaviAnimationIter*>(iter);
}

// The step shown at elapsed milliseconds since the start: the cursor loops for ever.
int StepAt(const TAniSteps& steps, int64_t elapsed)
{
    int64_t cycle = steps.Starts.back();
    if (cycle <= 0)
        return 0;
    int64_t at = elapsed % cycle;
    auto next = std::upper_bound(steps.Starts.begin(), steps.Starts.end() - 1, at);
    return static_cast<int>(next - steps.Starts.begin()) - 1;
}

void AnimationFinalize(GObject* object)
{
    delete reinterpret_cast<AniNaviAnimation*>(object)->Steps;
    G_OBJECT_CLASS(ani_navi_animation_parent_class)->finalize(object);
}

gboolean AnimationIsStatic(GdkPixbufAnimation* animation)
{
    return AnimationOf(animation)->Steps->StepFrame.size() == 1;
}

GdkPixbuf* AnimationStaticImage(GdkPixbufAnimation* animation)
{
    const TAniSteps& steps = *AnimationOf(animation)->Steps;
    return steps.Frames[static_cast<size_t>(steps.StepFrame[0])];
}

void AnimationSize(GdkPixbufAnimation* animation, int* width, int* height)
{
    const TAniSteps& steps = *AnimationOf(animation)->Steps;
    if (width != nullptr)
        *width = steps.Width;
    if (height != nullptr)
        *height = steps.Height;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GdkPixbufAnimationIter* AnimationIter(GdkPixbufAnimation* animation, const GTimeVal* start)
{
    auto* iter
        = static_cast<AniNaviAnimationIter*>(g_object_new(ani_navi_animation_iter_get_type(), nullptr));
    iter->Animation = AnimationOf(animation);
    g_object_ref(animation);
    iter->StartMs = TimeMs(start);
    iter->AtMs = 0;
    iter->Step = 0;
    return reinterpret_cast<GdkPixbufAnimationIter*>(iter);
}

gboolean IterAdvance(GdkPixbufAnimationIter* iterBase, const GTimeVal* now)
{
    AniNaviAnimationIter* iter = IterOf(iterBase);
    int64_t nowMs = TimeMs(now);
    // A clock set back starts the animation again.
    if (nowMs < iter->StartMs)
        iter->StartMs = nowMs;
    const TAniSteps& steps = *iter->Animation->Steps;
    int64_t cycle = steps.Starts.back();
    iter->AtMs = cycle > 0 ? (nowMs - iter->StartMs) % cycle : 0;
    int step = StepAt(steps, nowMs - iter->StartMs);
    bool changed = step != iter->Step;
    iter->Step = step;
    return changed ? TRUE : FALSE;
}
G_GNUC_END_IGNORE_DEPRECATIONS

int IterDelay(GdkPixbufAnimationIter* iter)
{
    // What is left of the step; a cursor whose steps all last 0 ms shows its first for ever.
    const AniNaviAnimationIter* self = IterOf(iter);
    const TAniSteps& steps = *self->Animation->Steps;
    if (steps.Starts.back() <= 0)
        return -1;
    int64_t left = steps.Starts[static_cast<size_t>(self->Step) + 1] - self->AtMs;
    return static_cast<int>(std::clamp<int64_t>(left, 0, MaxDelayMs));
}

GdkPixbuf* IterPixbuf(GdkPixbufAnimationIter* iter)
{
    const AniNaviAnimationIter* self = IterOf(iter);
    const TAniSteps& steps = *self->Animation->Steps;
    return steps.Frames[static_cast<size_t>(steps.StepFrame[static_cast<size_t>(self->Step)])];
}

gboolean IterLoading(GdkPixbufAnimationIter* /*iter*/)
{
    return FALSE;
}

void IterFinalize(GObject* object)
{
    auto* iter = reinterpret_cast<AniNaviAnimationIter*>(object);
    if (iter->Animation != nullptr)
        g_object_unref(iter->Animation);
    G_OBJECT_CLASS(ani_navi_animation_iter_parent_class)->finalize(object);
}

// The image that the component's drawing selects from a frame's bytes, with the file's own
// values: the frame's directory read as the component reads it (its type field as "icon"),
// and the image decoded once more only where the one the component holds cannot give them
// (an alpha image, which it holds premultiplied, or one it decodes only when drawn).
AniCursors::TStoredImage FrameImage(const vcl::TIcon& icon, const uint8_t* data, size_t size)
{
    if (icon.HoldsPixels() && !icon.Handle()->Alpha)
        return AniCursors::StoredMaskedImage(*icon.Handle());
    const vcl::TIconDirectory directory
        = vcl::ReadIconDirectory(data, size, vcl::TIconTypeField::LowByteAsIcon);
    std::vector<uint8_t> copy;
    data = vcl::IconImageBytes(directory, data, size, vcl::TIconTypeField::LowByteAsIcon, copy);
    return AniCursors::DecodeStoredImage(directory, data, size, vcl::SelectIconEntry(directory, data, size));
}

// A frame's image as straight RGBA, the file's own values.
GdkPixbuf* FramePixbuf(const AniCursors::TStoredImage& image)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.Width, image.Height);
    if (pixbuf == nullptr)
        return nullptr;
    const vcl::TPixelBuffer& argb = image.Straight;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const size_t stride = static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    for (size_t y = 0; y < static_cast<size_t>(image.Height); ++y) {
        guchar* row = pixels + y * stride;
        for (size_t x = 0; x < static_cast<size_t>(image.Width); ++x) {
            uint32_t pixel = argb[y * static_cast<size_t>(image.Width) + x];
            row[x * 4] = static_cast<guchar>(pixel >> 16);
            row[x * 4 + 1] = static_cast<guchar>(pixel >> 8);
            row[x * 4 + 2] = static_cast<guchar>(pixel);
            row[x * 4 + 3] = static_cast<guchar>(pixel >> 24);
        }
    }
    return pixbuf;
}

void Fail(GError** error, const std::string& why)
{
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
        "Cannot read the animated cursor: %s", why.c_str());
}

// The animation of a whole file, or null with error set saying why it was refused.
AniNaviAnimation* ReadAnimation(const std::vector<uint8_t>& bytes, GError** error)
{
    ANICursorList::TANICursor cursor { ANICursorList::TANICursor::TForReading {} };
    ANICursorList::TANIReadReport report;
    try {
        cursor.LoadData(bytes.data(), static_cast<int64_t>(bytes.size()));
        cursor.ReadFields(&report);
    } catch (const std::exception& refused) {
        Fail(error,
            !report.Reason.empty()       ? report.Reason
                : refused.what()[0] != 0 ? std::string(refused.what())
                                         : std::string("the reader refused it"));
        return nullptr;
    }
    int stepCount = cursor.GetStepCount();
    if (stepCount <= 0) {
        Fail(error, "it has no steps (its header says " + std::to_string(stepCount) + ")");
        return nullptr;
    }
    std::vector<int32_t> sequence = cursor.Sequence();
    std::vector<int32_t> rates = cursor.Rates();
    const int frameCount = cursor.FrameCount();
    if (report.Frames.size() != static_cast<size_t>(frameCount)) {
        Fail(error, "the reader did not say where each of its frames lies");
        return nullptr;
    }
    if (sequence.size() < static_cast<size_t>(stepCount) || rates.size() < static_cast<size_t>(stepCount)) {
        Fail(error, "it names more steps than it has frames or rates for");
        return nullptr;
    }
    // The images are held to the pixels that a file of its size may decode to, before any is made.
    const int64_t budget = ANICursorList::TANICursor::PixelBudget(cursor.DataSize());
    int64_t pixels = 0;
    for (int f = 0; f < frameCount; ++f)
        pixels += int64_t { cursor.Frame(f)->Width() } * cursor.Frame(f)->Height();
    if (pixels > budget) {
        Fail(error,
            "the images of its frames decode to more than the " + std::to_string(budget)
                + " pixels that a file of " + std::to_string(cursor.DataSize()) + " bytes may hold");
        return nullptr;
    }
    auto* steps = new TAniSteps;
    auto* animation = static_cast<AniNaviAnimation*>(g_object_new(ani_navi_animation_get_type(), nullptr));
    animation->Steps = steps;
    try {
        // Frames of equal bytes share the reader's image, and so one picture, decoded once.
        std::unordered_map<vcl::HICON, GdkPixbuf*> made;
        for (int f = 0; f < frameCount; ++f) {
            const ANICursorList::TANIReadReport::TFrameBytes& at = report.Frames[static_cast<size_t>(f)];
            const vcl::TIcon* icon = cursor.Frame(f);
            const vcl::HICON held = icon != nullptr && icon->HoldsPixels() ? icon->Handle() : nullptr;
            auto same = held != nullptr ? made.find(held) : made.end();
            GdkPixbuf* pixbuf = nullptr;
            if (same != made.end())
                pixbuf = static_cast<GdkPixbuf*>(g_object_ref(same->second));
            else if (icon != nullptr && !icon->Empty())
                pixbuf
                    = FramePixbuf(FrameImage(*icon, bytes.data() + at.Offset, static_cast<size_t>(at.Size)));
            if (pixbuf != nullptr && held != nullptr)
                made.emplace(held, pixbuf);
            if (pixbuf == nullptr) {
                Fail(error, "frame " + std::to_string(f) + " has no image to show");
                g_object_unref(animation);
                return nullptr;
            }
            steps->Frames.push_back(pixbuf);
        }
    } catch (const std::exception& refused) {
        Fail(error, refused.what());
        g_object_unref(animation);
        return nullptr;
    }
    steps->StepFrame.resize(static_cast<size_t>(stepCount));
    steps->Delays.resize(static_cast<size_t>(stepCount));
    steps->Starts.resize(static_cast<size_t>(stepCount) + 1);
    for (size_t k = 0; k < static_cast<size_t>(stepCount); ++k) {
        int32_t frame = sequence[k];
        if (frame < 0 || frame >= frameCount) {
            Fail(error,
                "step " + std::to_string(k) + " shows frame " + std::to_string(frame) + ", but it has "
                    + std::to_string(frameCount) + " frames");
            g_object_unref(animation);
            return nullptr;
        }
        steps->StepFrame[k] = frame;
        steps->Delays[k] = DelayMs(rates[k]);
        steps->Starts[k + 1] = steps->Starts[k] + steps->Delays[k];
    }
    GdkPixbuf* first = steps->Frames[static_cast<size_t>(steps->StepFrame[0])];
    steps->Width = gdk_pixbuf_get_width(first);
    steps->Height = gdk_pixbuf_get_height(first);
    return animation;
}

// An incremental load: the bytes are gathered, then read at once when the last has come.
struct TLoadContext {
    GdkPixbufModuleSizeFunc SizeFunc = nullptr;
    GdkPixbufModulePreparedFunc PreparedFunc = nullptr;
    GdkPixbufModuleUpdatedFunc UpdatedFunc = nullptr;
    gpointer UserData = nullptr;
    std::vector<uint8_t> Bytes;
};

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
    GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** /*error*/)
{
    auto* context = new TLoadContext;
    context->SizeFunc = sizeFunc;
    context->PreparedFunc = preparedFunc;
    context->UpdatedFunc = updatedFunc;
    context->UserData = userData;
    return context;
}

gboolean LoadIncrement(gpointer data, const guchar* buffer, guint size, GError** error)
{
    auto* context = static_cast<TLoadContext*>(data);
    if (static_cast<int64_t>(context->Bytes.size()) + size > ANICursorList::TANICursor::MaxFileSize) {
        Fail(error,
            "it is longer than the " + std::to_string(ANICursorList::TANICursor::MaxFileSize)
                + " bytes a cursor may be");
        return FALSE;
    }
    try {
        context->Bytes.insert(context->Bytes.end(), buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        Fail(error, "there is not the memory to hold it");
        return FALSE;
    }
    return TRUE;
}

gboolean StopLoad(gpointer data, GError** error)
{
    auto* context = static_cast<TLoadContext*>(data);
    AniNaviAnimation* animation = nullptr;
    // Nothing may unwind into the host program's C code.
    try {
        animation = ReadAnimation(context->Bytes, error);
    } catch (const std::exception& refused) {
        Fail(error, refused.what());
    } catch (...) {
        Fail(error, "the reader failed");
    }
    gboolean ok = FALSE;
    if (animation != nullptr) {
        const TAniSteps& steps = *animation->Steps;
        int width = steps.Width, height = steps.Height;
        if (context->SizeFunc != nullptr)
            context->SizeFunc(&width, &height, context->UserData);
        // A size of 0 asks for the format only.
        if (width != 0 && height != 0) {
            GdkPixbuf* first = steps.Frames[static_cast<size_t>(steps.StepFrame[0])];
            if (context->PreparedFunc != nullptr)
                context->PreparedFunc(
                    first, reinterpret_cast<GdkPixbufAnimation*>(animation), context->UserData);
            if (context->UpdatedFunc != nullptr)
                context->UpdatedFunc(first, 0, 0, steps.Width, steps.Height, context->UserData);
        }
        g_object_unref(animation);
        ok = TRUE;
    }
    delete context;
    return ok;
}

} // namespace

static void ani_navi_animation_class_init(
    AniNaviAnimationClass* klass) // NOLINT(misc-use-anonymous-namespace)
{
    G_OBJECT_CLASS(klass)->finalize = AnimationFinalize;
    GdkPixbufAnimationClass* animation = GDK_PIXBUF_ANIMATION_CLASS(klass);
    animation->is_static_image = AnimationIsStatic;
    animation->get_static_image = AnimationStaticImage;
    animation->get_size = AnimationSize;
    animation->get_iter = AnimationIter;
}

static void ani_navi_animation_init(AniNaviAnimation* animation) // NOLINT(misc-use-anonymous-namespace)
{
    animation->Steps = nullptr;
}

static void ani_navi_animation_iter_class_init(
    AniNaviAnimationIterClass* klass) // NOLINT(misc-use-anonymous-namespace)
{
    G_OBJECT_CLASS(klass)->finalize = IterFinalize;
    GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(klass);
    iter->get_delay_time = IterDelay;
    iter->get_pixbuf = IterPixbuf;
    iter->on_currently_loading_frame = IterLoading;
    iter->advance = IterAdvance;
}

static void ani_navi_animation_iter_init(AniNaviAnimationIter* iter) // NOLINT(misc-use-anonymous-namespace)
{
    iter->Animation = nullptr;
    iter->StartMs = 0;
    iter->AtMs = 0;
    iter->Step = 0;
}

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module)
{
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info)
{
    static GdkPixbufModulePattern signature[] = {
        { const_cast<gchar*>("RIFF    ACON"), const_cast<gchar*>("    xxxx    "), 100 },
        { nullptr, nullptr, 0 },
    };
    static gchar* mimeTypes[] = { const_cast<gchar*>("image/x-navi-animation"),
        const_cast<gchar*>("application/x-navi-animation"), nullptr };
    static gchar* extensions[] = { const_cast<gchar*>("ani"), nullptr };
    info->name = const_cast<gchar*>("ani-navi");
    info->signature = signature;
    info->description = const_cast<gchar*>("Windows animated cursor");
    info->mime_types = mimeTypes;
    info->extensions = extensions;
    // Not marked thread-safe: a program built on our platform may read cursors on its own thread.
    info->flags = 0;
    info->license = const_cast<gchar*>("LGPL");
}

} // extern "C"
