#include "tools/anicursor/formats/CursorScaling.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/PixelBuffer.h"

#include <pixman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace anicursor {

namespace {

// The size at which the shadow's settings are given.
constexpr int ShadowReferenceSize = 32;
// The widest blur and the farthest offset at that size: more makes no cursor shadow.
constexpr double MaxShadowBlur = 16;
constexpr double MaxShadowOffset = 16;

bool ParseNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

bool ParseWhole(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

bool ParseSizes(const std::string& text, std::vector<int>& sizes, std::string& error)
{
    std::set<int> seen;
    for (const std::string& item : SplitAtCommas(text)) {
        int size = 0;
        if (!ParseWhole(item, size) || size < 1 || size > MaxScaledSize) {
            error = "--sizes wants nominal sizes from 1 to " + std::to_string(MaxScaledSize)
                + " separated by commas (24,32,48), not '" + text + "'";
            return false;
        }
        if (!seen.insert(size).second) {
            error = "--sizes names " + std::to_string(size) + " twice";
            return false;
        }
    }
    sizes.assign(seen.begin(), seen.end());
    return true;
}

bool ParseFilter(const std::string& text, TScaleFilter& filter)
{
    static const std::pair<const char*, TScaleFilter> names[] = { { "auto", TScaleFilter::Auto },
        { "lanczos3", TScaleFilter::Lanczos3 }, { "mitchell", TScaleFilter::Mitchell },
        { "bilinear", TScaleFilter::Bilinear }, { "nearest", TScaleFilter::Nearest } };
    for (const auto& [name, value] : names)
        if (text == name) {
            filter = value;
            return true;
        }
    return false;
}

// An opacity from 0 to 1, or from 0% to 100%.
bool ParseOpacity(const std::string& text, double& opacity)
{
    bool percent = !text.empty() && text.back() == '%';
    if (!ParseNumber(percent ? text.substr(0, text.size() - 1) : text, opacity))
        return false;
    if (percent)
        opacity /= 100;
    return opacity >= 0 && opacity <= 1;
}

// One offset for both directions, or X,Y.
bool ParseOffset(const std::string& text, double& x, double& y)
{
    std::vector<std::string> items = SplitAtCommas(text);
    if (items.size() > 2 || !ParseNumber(items[0], x) || !ParseNumber(items.back(), y))
        return false;
    return std::abs(x) <= MaxShadowOffset && std::abs(y) <= MaxShadowOffset;
}

} // namespace

bool TakeScaleOptions(const std::vector<std::string>& args, std::vector<std::string>& rest,
    TScaleOptions& options, std::string& error)
{
    static const std::set<std::string> valued
        = { "--sizes", "--filter", "--shadow-opacity", "--shadow-blur", "--shadow-offset" };
    std::map<std::string, std::string> values;
    bool shadow = false;
    rest.clear();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (arg == "--shadow") {
            if (shadow) {
                error = "--shadow is given twice";
                return false;
            }
            shadow = true;
        } else if (valued.count(arg) != 0) {
            if (i + 1 == args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            if (!values.emplace(arg, args[++i]).second) {
                error = arg + " is given twice";
                return false;
            }
        } else {
            rest.push_back(arg);
        }
    }
    TScaleOptions taken;
    taken.Shadow = shadow;
    for (const auto& [name, value] : values) {
        if (name.rfind("--shadow-", 0) == 0 && !shadow) {
            error = name + " sets the shadow: give --shadow with it";
            return false;
        }
        bool good = true;
        if (name == "--sizes") {
            if (!ParseSizes(value, taken.Sizes, error))
                return false;
        } else if (name == "--filter") {
            good = ParseFilter(value, taken.Filter);
            if (!good)
                error = "--filter wants lanczos3, mitchell, bilinear, nearest or auto, not '" + value + "'";
        } else if (name == "--shadow-opacity") {
            good = ParseOpacity(value, taken.ShadowOpacity);
            if (!good)
                error = "--shadow-opacity wants 0 to 1 (0.4) or a percentage (40%), not '" + value + "'";
        } else if (name == "--shadow-blur") {
            good = ParseNumber(value, taken.ShadowBlur) && taken.ShadowBlur >= 0
                && taken.ShadowBlur <= MaxShadowBlur;
            if (!good)
                error = "--shadow-blur wants a radius of 0 to 16 pixels, not '" + value + "'";
        } else if (name == "--shadow-offset") {
            good = ParseOffset(value, taken.ShadowOffsetX, taken.ShadowOffsetY);
            if (!good)
                error = "--shadow-offset wants D or X,Y, each -16 to 16 pixels, not '" + value + "'";
        }
        if (!good)
            return false;
    }
    options = std::move(taken);
    return true;
}

namespace {

struct TPixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using TPixmanImage = std::unique_ptr<pixman_image_t, TPixmanImageDeleter>;

TPixmanImage WrapPixels(const uint32_t* pixels, int width, int height)
{
    // pixman takes the pixels of every image as writable; those of a source are only read.
    TPixmanImage image(pixman_image_create_bits_no_clear(
        PIXMAN_a8r8g8b8, width, height, const_cast<uint32_t*>(pixels), width * 4)); // NOLINT
    if (!image)
        throw std::bad_alloc();
    return image;
}

// A picture of the pixels' own size, its hotspot and its pixels.
struct TMadePicture {
    TXcursorPicture Picture;
    vcl::TPixelBuffer Pixels;
};

// Small pixel art: at most 32 pixels a side, every pixel clear or opaque, and no more than 64
// colours, as the images of classic cursors are drawn. Enlarged by a whole factor, nearest
// keeps such pictures as they were drawn, where any smoothing filter blurs their edges.
bool IsSmallPixelArt(const TXcursorPicture& picture)
{
    constexpr int MaxSide = 32;
    constexpr size_t MaxColours = 64;
    if (std::max(picture.Width, picture.Height) > MaxSide)
        return false;
    std::set<uint32_t> colours;
    size_t count = static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
    for (size_t i = 0; i < count; ++i) {
        uint32_t alpha = picture.Pixels[i] >> 24;
        if (alpha != 0 && alpha != 0xFF)
            return false;
        if (alpha == 0xFF && colours.insert(picture.Pixels[i]).second && colours.size() > MaxColours)
            return false;
    }
    return true;
}

TScaleFilter ChosenFilter(TScaleFilter filter, const TXcursorPicture& from, int width, int height)
{
    if (filter != TScaleFilter::Auto)
        return filter;
    bool wholeFactor = width % from.Width == 0 && height % from.Height == 0 && width / from.Width >= 2
        && width / from.Width == height / from.Height;
    return wholeFactor && IsSmallPixelArt(from) ? TScaleFilter::Nearest : TScaleFilter::Lanczos3;
}

pixman_kernel_t KernelOf(TScaleFilter filter)
{
    switch (filter) {
    case TScaleFilter::Mitchell:
        return PIXMAN_KERNEL_CUBIC;
    case TScaleFilter::Bilinear:
        return PIXMAN_KERNEL_LINEAR;
    default:
        return PIXMAN_KERNEL_LANCZOS3;
    }
}

// Sets the resampling of one picture on pixman's source image. Enlarging, the kernel
// reconstructs between the source pixels; shrinking, it is widened to the source pixels that
// each target pixel covers, so that nothing aliases.
void SetFilter(pixman_image_t* source, TScaleFilter filter, double scaleX, double scaleY)
{
    if (filter == TScaleFilter::Nearest) {
        pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        return;
    }
    pixman_kernel_t kernel = KernelOf(filter);
    // An axis that keeps its size takes each pixel as it is: a box of one pixel (two impulses
    // would make a filter of no taps, which gives nothing).
    auto reconstruct = [&](double scale) {
        return scale == 1 ? PIXMAN_KERNEL_BOX : scale > 1 ? PIXMAN_KERNEL_IMPULSE : kernel;
    };
    auto sample = [&](double scale) { return scale > 1 ? kernel : PIXMAN_KERNEL_IMPULSE; };
    auto subsampleBits = [](double scale) { return scale == 1 ? 0 : 4; };
    int count = 0;
    pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(&count,
        pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY), reconstruct(scaleX),
        reconstruct(scaleY), sample(scaleX), sample(scaleY), subsampleBits(scaleX), subsampleBits(scaleY));
    if (parameters == nullptr)
        throw std::bad_alloc();
    bool set = pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
    std::free(parameters); // NOLINT: pixman allocates it with malloc
    if (!set)
        throw std::bad_alloc();
}

// Every colour channel at most its alpha, as premultiplied pixels must be: a kernel with
// negative lobes can overshoot where an edge meets the clear.
void HoldPremultiplied(vcl::TPixelBuffer& pixels)
{
    for (uint32_t& pixel : pixels) {
        uint32_t alpha = pixel >> 24;
        uint32_t red = std::min((pixel >> 16) & 0xFFu, alpha);
        uint32_t green = std::min((pixel >> 8) & 0xFFu, alpha);
        uint32_t blue = std::min(pixel & 0xFFu, alpha);
        pixel = alpha << 24 | red << 16 | green << 8 | blue;
    }
}

int Rounded(int64_t numerator, int64_t denominator)
{
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

// The side lengths of a picture scaled to a nominal size, its larger side becoming the size.
std::pair<int, int> ScaledSides(const TXcursorPicture& from, int size)
{
    int side = std::max(from.Width, from.Height);
    return { std::max(1, Rounded(int64_t { from.Width } * size, side)),
        std::max(1, Rounded(int64_t { from.Height } * size, side)) };
}

// The pixels of one picture resampled to width x height by pixman, pixel centres mapped onto
// pixel centres.
void Resample(const uint32_t* from, int fromWidth, int fromHeight, uint32_t* to, int width, int height,
    TScaleFilter filter)
{
    if (width == fromWidth && height == fromHeight) {
        std::copy_n(from, static_cast<size_t>(width) * static_cast<size_t>(height), to);
        return;
    }
    TPixmanImage source = WrapPixels(from, fromWidth, fromHeight);
    TPixmanImage target = WrapPixels(to, width, height);
    double scaleX = double(fromWidth) / width, scaleY = double(fromHeight) / height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
    pixman_image_set_transform(source.get(), &transform);
    // Beyond its edges a picture goes on as its edge pixels, so that an edge that is opaque
    // stays opaque rather than fading into a clear that is not there.
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    SetFilter(source.get(), filter, scaleX, scaleY);
    pixman_image_composite32(
        PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, width, height);
}

TMadePicture ScaledPicture(const TXcursorPicture& from, int size, TScaleFilter filter)
{
    auto [width, height] = ScaledSides(from, size);
    TMadePicture made;
    made.Picture.Width = width;
    made.Picture.Height = height;
    made.Picture.HotspotX = std::clamp(Rounded(int64_t { from.HotspotX } * width, from.Width), 0, width - 1);
    made.Picture.HotspotY
        = std::clamp(Rounded(int64_t { from.HotspotY } * height, from.Height), 0, height - 1);
    made.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (width == from.Width && height == from.Height) {
        std::copy_n(from.Pixels, made.Pixels.size(), made.Pixels.data());
        return made;
    }
    TScaleFilter chosen = ChosenFilter(filter, from, width, height);
    if (chosen == TScaleFilter::Nearest) {
        Resample(from.Pixels, from.Width, from.Height, made.Pixels.data(), width, height, chosen);
        return made;
    }
    // pixman convolves each target pixel with the whole rectangle of its taps. A large shrink
    // (256 to 24 pixels: 64 taps a side) goes through the rows first, then the columns of what
    // they give, which takes the sum of the taps instead of their product; the pixels between
    // are held to 8 bits, which shifts a shrink's pixels by a level or two, an enlargement's
    // ringing by more, so the others go in one pass.
    constexpr int MaxOnePassShrink = 2;
    if (from.Width <= MaxOnePassShrink * width && from.Height <= MaxOnePassShrink * height) {
        Resample(from.Pixels, from.Width, from.Height, made.Pixels.data(), width, height, chosen);
    } else {
        vcl::TPixelBuffer rows(static_cast<size_t>(width) * static_cast<size_t>(from.Height));
        Resample(from.Pixels, from.Width, from.Height, rows.data(), width, from.Height, chosen);
        Resample(rows.data(), width, from.Height, made.Pixels.data(), width, height, chosen);
    }
    HoldPremultiplied(made.Pixels);
    return made;
}

// The shadow's settings at one nominal size. The Gaussian blur is made of three box blurs
// whose widths give its variance (Wells, "Efficient synthesis of Gaussian filters by cascaded
// uniform filters"): a few additions a pixel at any radius, and within a few percent of the
// Gaussian, which no one sees in a shadow.
struct TShadowAt {
    double Opacity = 0;
    // The half widths of the three boxes, and how far the blur reaches: their sum.
    int Halves[3] = { 0, 0, 0 };
    int Radius = 0;
    int OffsetX = 0;
    int OffsetY = 0;
};

TShadowAt ShadowAt(const TScaleOptions& options, int size)
{
    double scale = double(size) / ShadowReferenceSize;
    TShadowAt at;
    at.Opacity = options.ShadowOpacity;
    double sigma = options.ShadowBlur / 2 * scale;
    if (sigma >= 0.05) {
        // Three boxes of odd widths lower and lower + 2, as many of the narrower as come
        // nearest to the variance sigma^2 (a box of width w adds (w^2 - 1) / 12).
        double variance = sigma * sigma;
        int lower = static_cast<int>(std::floor(std::sqrt(4 * variance + 1)));
        if (lower % 2 == 0)
            --lower;
        int narrower = static_cast<int>(
            std::lround((12 * variance - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
        for (int i = 0; i < 3; ++i) {
            at.Halves[i] = ((i < narrower ? lower : lower + 2) - 1) / 2;
            at.Radius += at.Halves[i];
        }
    }
    at.OffsetX = static_cast<int>(std::lround(options.ShadowOffsetX * scale));
    at.OffsetY = static_cast<int>(std::lround(options.ShadowOffsetY * scale));
    return at;
}

// One box blur of half width half along every row, clear beyond the plane.
void BoxRows(const std::vector<float>& from, std::vector<float>& to, int width, int height, int half)
{
    float scale = 1.0f / static_cast<float>(2 * half + 1);
    for (int y = 0; y < height; ++y) {
        const float* in = from.data() + static_cast<size_t>(y) * width;
        float* out = to.data() + static_cast<size_t>(y) * width;
        double sum = 0;
        for (int x = 0; x < std::min(half, width); ++x)
            sum += in[x];
        for (int x = 0; x < width; ++x) {
            if (x + half < width)
                sum += in[x + half];
            if (x - half - 1 >= 0)
                sum -= in[x - half - 1];
            out[x] = std::max(0.0f, static_cast<float>(sum) * scale);
        }
    }
}

// The same along every column, a row at a time, so that it reads the plane in order.
void BoxColumns(const std::vector<float>& from, std::vector<float>& to, int width, int height, int half)
{
    float scale = 1.0f / static_cast<float>(2 * half + 1);
    std::vector<float> sums(static_cast<size_t>(width), 0.0f);
    auto row = [&](const std::vector<float>& plane, int y) {
        return plane.data() + static_cast<size_t>(y) * width;
    };
    for (int y = 0; y < std::min(half, height); ++y)
        for (int x = 0; x < width; ++x)
            sums[static_cast<size_t>(x)] += row(from, y)[x];
    for (int y = 0; y < height; ++y) {
        if (y + half < height) {
            const float* in = row(from, y + half);
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] += in[x];
        }
        if (y - half - 1 >= 0) {
            const float* in = row(from, y - half - 1);
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] -= in[x];
        }
        float* out = to.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = std::max(0.0f, sums[static_cast<size_t>(x)] * scale);
    }
}

// The picture over its shadow: the picture's alpha blurred, moved by the offset, black at the
// opacity, under the picture. The picture grows only where a shadow pixel would be cut.
TMadePicture ShadowedPicture(const TXcursorPicture& from, const TShadowAt& at)
{
    // A canvas that holds every pixel the shadow can reach, the picture at (left, top).
    int left = at.Radius + std::max(0, -at.OffsetX), top = at.Radius + std::max(0, -at.OffsetY);
    int width = from.Width + 2 * at.Radius + std::abs(at.OffsetX);
    int height = from.Height + 2 * at.Radius + std::abs(at.OffsetY);
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<float> alpha(count, 0.0f), blurred(count, 0.0f);
    for (int y = 0; y < from.Height; ++y)
        for (int x = 0; x < from.Width; ++x)
            alpha[static_cast<size_t>(y + top + at.OffsetY) * width + (x + left + at.OffsetX)]
                = float(from.Pixels[static_cast<size_t>(y) * from.Width + x] >> 24) / 255.0f;
    for (int half : at.Halves)
        if (half > 0) {
            BoxRows(alpha, blurred, width, height, half);
            BoxColumns(blurred, alpha, width, height, half);
        }
    std::vector<uint8_t> shadow(count);
    auto opacity = static_cast<float>(at.Opacity * 255);
    for (size_t i = 0; i < count; ++i)
        shadow[i] = static_cast<uint8_t>(std::clamp(alpha[i] * opacity + 0.5f, 0.0f, 255.0f));

    // The part of the canvas kept: the picture, and the shadow where it shows, to at most
    // MaxScaledSize a side (or the picture's own, if larger).
    int x0 = left, y0 = top, x1 = left + from.Width - 1, y1 = top + from.Height - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (shadow[static_cast<size_t>(y) * width + x] != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // The picture itself is always kept whole; the growth it may have goes first to the side
    // the shadow is thrown to.
    auto cap = [](int& low, int& high, int start, int side, int offset) {
        int room = std::max(side, MaxScaledSize) - side;
        int before = start - low, after = high - (start + side - 1);
        if (offset >= 0) {
            after = std::min(after, room);
            before = std::min(before, room - after);
        } else {
            before = std::min(before, room);
            after = std::min(after, room - before);
        }
        low = start - before;
        high = start + side - 1 + after;
    };
    cap(x0, x1, left, from.Width, at.OffsetX);
    cap(y0, y1, top, from.Height, at.OffsetY);

    TMadePicture made;
    made.Picture.Width = x1 - x0 + 1;
    made.Picture.Height = y1 - y0 + 1;
    made.Picture.HotspotX = from.HotspotX + left - x0;
    made.Picture.HotspotY = from.HotspotY + top - y0;
    made.Pixels.resize(static_cast<size_t>(made.Picture.Width) * static_cast<size_t>(made.Picture.Height));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            uint32_t pixel = 0;
            if (x >= left && x < left + from.Width && y >= top && y < top + from.Height)
                pixel = from.Pixels[static_cast<size_t>(y - top) * from.Width + (x - left)];
            uint32_t a = pixel >> 24;
            uint32_t under = shadow[static_cast<size_t>(y) * width + x];
            uint32_t outAlpha = a + (under * (255 - a) + 127) / 255;
            made.Pixels[static_cast<size_t>(y - y0) * made.Picture.Width + (x - x0)]
                = outAlpha << 24 | (pixel & 0x00FFFFFFu);
        }
    return made;
}

// The pictures of the steps under each stored nominal size, in step order.
std::map<int, std::vector<const TXcursorImage*>> StepsBySize(const TXcursorImages& images)
{
    std::map<int, std::vector<const TXcursorImage*>> bySize;
    for (const TXcursorImage& image : images.Images())
        bySize[image.Size].push_back(&image);
    return bySize;
}

// The step's picture nearest above the size among those it shows under any stored size, else
// its largest.
size_t SourcePicture(const TXcursorImages& images,
    const std::map<int, std::vector<const TXcursorImage*>>& bySize, size_t step, int size)
{
    std::optional<size_t> above, largest;
    int aboveSide = 0, largestSide = 0;
    for (const auto& [stored, steps] : bySize) {
        if (step >= steps.size())
            continue;
        size_t index = steps[step]->Picture;
        const TXcursorPicture& picture = images.Pictures()[index];
        int side = std::max(picture.Width, picture.Height);
        if (side >= size && (!above || side < aboveSide)) {
            above = index;
            aboveSide = side;
        }
        if (!largest || side > largestSide) {
            largest = index;
            largestSide = side;
        }
    }
    return above ? *above : *largest;
}

// The most that a side of a picture can become with its shadow.
int64_t MadeSide(int side, bool shadow, int offset, int size, const TScaleOptions& options)
{
    if (!shadow)
        return side;
    int64_t grown = int64_t { side } + int64_t { 2 } * ShadowAt(options, size).Radius + std::abs(offset);
    return std::min<int64_t>(grown, std::max(side, MaxScaledSize));
}

// What one picture of the output is made of: a picture of the input, kept, scaled to a size,
// shadowed at a size, or both.
struct TPlannedPicture {
    size_t From = 0;
    int Size = 0;
    bool Scale = false;
    bool Shadow = false;
};

} // namespace

void ScaleXcursorImages(TXcursorImages& images, const TScaleOptions& options)
{
    if (!options.Active() || images.Images().empty())
        return;
    std::map<int, std::vector<const TXcursorImage*>> bySize = StepsBySize(images);
    std::set<int> sizes;
    for (const auto& entry : bySize)
        sizes.insert(entry.first);
    bool added = false;
    for (int size : options.Sizes)
        added = sizes.insert(size).second || added;
    if (!added && !options.Shadow)
        return;
    size_t steps = 0;
    for (const auto& entry : bySize)
        steps = std::max(steps, entry.second.size());
    if (sizes.size() * steps > MaxXcursorImages)
        throw vcl::Exception(
            vcl::Format("its Xcursor file would hold %zu images (its sizes times its steps), "
                        "more than the %zu that Xcursor readers take",
                sizes.size() * steps, MaxXcursorImages));

    // The plan first, so that a cursor too large to scale is refused before anything is made.
    std::vector<TPlannedPicture> planned;
    std::map<std::tuple<size_t, int, bool>, size_t> plannedIndex;
    struct TPlannedImage {
        int Size;
        uint32_t DelayMs;
        size_t Picture;
    };
    std::vector<TPlannedImage> plan;
    int64_t madePixels = 0;
    for (int size : sizes) {
        auto stored = bySize.find(size);
        for (size_t step = 0; step < steps; ++step) {
            bool keep = stored != bySize.end() && step < stored->second.size();
            const TXcursorImage* shown = keep ? stored->second[step] : nullptr;
            size_t from = keep ? shown->Picture : SourcePicture(images, bySize, step, size);
            if (!keep)
                for (const auto& entry : bySize)
                    if (step < entry.second.size()) {
                        shown = entry.second[step];
                        break;
                    }
            auto key = std::make_tuple(from, keep ? 0 : size, options.Shadow ? size : 0);
            auto [found, isNew] = plannedIndex.emplace(key, planned.size());
            if (isNew) {
                planned.push_back({ from, size, !keep, options.Shadow });
                const TXcursorPicture& picture = images.Pictures()[from];
                auto [width, height]
                    = keep ? std::make_pair(picture.Width, picture.Height) : ScaledSides(picture, size);
                if (!keep || options.Shadow)
                    madePixels
                        += MadeSide(width, options.Shadow, ShadowAt(options, size).OffsetX, size, options)
                        * MadeSide(height, options.Shadow, ShadowAt(options, size).OffsetY, size, options);
            }
            plan.push_back({ size, shown->DelayMs, found->second });
        }
    }
    if (madePixels > MaxScaledPixels)
        throw vcl::Exception(
            vcl::Format("its images at the sizes asked for would take more than the %lld pixels "
                        "that one cursor may be scaled to",
                static_cast<long long>(MaxScaledPixels)));

    TXcursorImages result;
    std::vector<size_t> madeIndex(planned.size());
    for (size_t i = 0; i < planned.size(); ++i) {
        const TPlannedPicture& want = planned[i];
        const TXcursorPicture& from = images.Pictures()[want.From];
        TMadePicture made;
        if (want.Scale) {
            made = ScaledPicture(from, want.Size, options.Filter);
        } else {
            made.Picture = from;
            made.Pixels.assign(from.Pixels, from.Pixels + static_cast<size_t>(from.Width) * from.Height);
        }
        if (want.Shadow) {
            made.Picture.Pixels = made.Pixels.data();
            made = ShadowedPicture(made.Picture, ShadowAt(options, want.Size));
        }
        madeIndex[i] = result.AddPicture(made.Picture, std::move(made.Pixels));
    }
    for (const TPlannedImage& image : plan)
        result.Add({ image.Size, image.DelayMs, madeIndex[image.Picture] });
    CheckXcursorFileSize(result);
    images = std::move(result);
}

} // namespace anicursor
