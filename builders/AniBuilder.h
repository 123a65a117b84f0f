#pragma once

#include "ANICursorList/TANICursor.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace anitest {

using Bytes = std::vector<uint8_t>;

// The fields of an "anih" entry after its size (36), in the order the file holds them.
struct AnihFields {
    int32_t Frames = 0;
    int32_t Steps = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    int32_t Planes = 0;
    int32_t Rate = 0;
    int32_t Flags = 1;
};

// Whether a chunk of odd length gets the RIFF pad byte after it.
enum class Pad { Even, None };

// The bytes of an ANI file, written entry by entry in the order of the calls, so that a
// fixture reads like the file: Ani().Anih(4, 10).Rate({ 10, 20 }).Icon(frame).Bytes().
// Sizes are the true ones unless a call says otherwise; the RIFF size and the sizes of the
// lists are filled in from what they hold.
class Ani {
public:
    // "RIFF", its size and the form type "ACON".
    Ani();
    // No bytes at all; everything comes from the calls that follow.
    static Ani Empty();

    // A RIFF size that is written as given instead of the true one.
    Ani& RiffSize(int32_t size);

    // Frames is steps when not given; width, height, bit count and planes are 0.
    Ani& Anih(int32_t steps, int32_t rate, int32_t frames = -1, int32_t flags = 1);
    Ani& Anih(const AnihFields& fields);
    Ani& Rate(std::initializer_list<int32_t> rates);
    Ani& Rate(const std::vector<int32_t>& rates);
    Ani& Seq(std::initializer_list<int32_t> sequence);
    Ani& Seq(const std::vector<int32_t>& sequence);
    // A text entry of the text and its terminating zero, padded to an even length.
    Ani& Inam(const std::string& text);
    Ani& Iart(const std::string& text);
    Ani& Icon(const anitest::Bytes& image, Pad pad = Pad::Even);
    // An "icon" entry holding SolidIcon(width, height, argb).
    Ani& Frame(int width, int height, uint32_t argb);

    // "LIST", its size, its type; the entries up to the matching End are its contents.
    Ani& List(const char* type);
    Ani& End();
    // LIST INFO with an INAM and an IART entry.
    Ani& Info(const std::string& title, const std::string& author);

    // Any entry: the ID, the body's length, the body and, when asked, the pad byte.
    Ani& Chunk(const char* id, const anitest::Bytes& body, Pad pad = Pad::Even);
    // An entry whose size field says size, whatever the body holds; nothing is padded.
    Ani& Chunk(const char* id, int32_t size, const anitest::Bytes& body);

    // Raw pieces: a four-character ID, a little-endian 32-bit value, bytes.
    Ani& Id(const char* id);
    Ani& Int(int32_t value);
    Ani& Raw(const anitest::Bytes& bytes);
    Ani& Raw(const std::string& bytes);

    anitest::Bytes Bytes() const;

private:
    void Patch(size_t offset, int32_t value);

    anitest::Bytes FBytes;
    std::vector<size_t> FOpenLists;
    bool FRiff = false;
    bool FRiffSizeGiven = false;
};

// An icon file image of one 32-bpp image, every pixel argb (0xAARRGGBB).
Bytes SolidIcon(int width, int height, uint32_t argb);

// Little-endian 32-bit values, as the body of a "rate" or "seq " entry holds them.
Bytes Int32s(std::initializer_list<int32_t> values);
Bytes Int32s(const std::vector<int32_t>& values);

// Makes the bytes the cursor's stored file, as the list does before it lets the reader fill it.
void SetData(ANICursorList::TANICursor& cursor, const anitest::Bytes& bytes);

} // namespace anitest
