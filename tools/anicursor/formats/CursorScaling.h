#pragma once

// More nominal sizes for the images of an Xcursor file, resampled by pixman in premultiplied
// space, and a soft drop shadow under every image, as the export commands offer them with
// --sizes, --filter and --shadow.

#include "tools/anicursor/formats/XcursorFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anicursor {

enum class TScaleFilter {
    // Nearest for whole-factor enlargements of small pixel art, Lanczos-3 for everything else.
    Auto,
    Lanczos3,
    // Mitchell-Netravali (B = C = 1/3), pixman's cubic kernel.
    Mitchell,
    Bilinear,
    Nearest,
};

struct TScaleOptions {
    // The nominal sizes that every output must hold, ascending; empty: the stored ones only.
    std::vector<int> Sizes;
    TScaleFilter Filter = TScaleFilter::Auto;
    bool Shadow = false;
    // How dark the shadow is under an opaque pixel, 0..1.
    double ShadowOpacity = 0.4;
    // The blur radius and the offset (right, down) in pixels of the 32 px size; each image's
    // shadow is scaled with its nominal size. The Gaussian's standard deviation is half the
    // radius.
    double ShadowBlur = 3;
    double ShadowOffsetX = 2;
    double ShadowOffsetY = 2;

    bool Active() const { return !Sizes.empty() || Shadow; }
};

// The largest nominal size that --sizes takes: what a Windows cursor's directory can say, and
// far inside what Xcursor readers take.
constexpr int MaxScaledSize = 256;
// The most pixels that the images made by scaling and shadowing one cursor may take together.
constexpr int64_t MaxScaledPixels = int64_t { 64 } * 1024 * 1024;

// Takes the scaling options (--sizes, --filter, --shadow, --shadow-opacity, --shadow-blur,
// --shadow-offset, each but --shadow with its value) out of an export
// command's arguments, up to a "--", and gives the others in rest in their order. False, with
// the reason in error, on a bad value, an option given twice or a shadow setting without
// --shadow. A value of another option spelt like one of these options is taken as that option
// (write -o ./--shadow for such a folder).
bool TakeScaleOptions(const std::vector<std::string>& args, std::vector<std::string>& rest,
    TScaleOptions& options, std::string& error);

// Gives the images every nominal size of options.Sizes besides their own. Each step of a new
// size shows its picture among the step's own that is the nearest above the size (else the
// largest), resampled to it with the option's filter (premultiplied, every colour channel held
// at most its alpha), its hotspot scaled, rounded and held inside; each such picture is made
// once however many steps show it. The stored sizes keep their pictures, unless the shadow is
// asked for: then every picture gets it, and grows right and down (left and up for negative
// offsets, its hotspot moved with it) just as far as the shadow would otherwise be cut, to at
// most MaxScaledSize a side. Does nothing without options. Raises vcl::Exception when the
// images would pass MaxScaledPixels or what an Xcursor file holds, before any is made.
void ScaleXcursorImages(TXcursorImages& images, const TScaleOptions& options);

} // namespace anicursor
