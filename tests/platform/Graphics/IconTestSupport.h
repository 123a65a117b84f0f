#pragma once

// What the tests of the icon decoders share: decoding through the whole path, pixels of one
// colour, and a table of refusals with the part of the message each must give.

#include "builders/IcoBuilder.h"
#include "platform/Classes/SysUtils.h"
#include "platform/Graphics/TIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace icontest {

using Pixels = std::vector<uint32_t>;

inline std::unique_ptr<vcl::TIconImage> Decode(const std::vector<uint8_t>& bytes)
{
    return vcl::DecodeIconImage(bytes.data(), bytes.size());
}

inline Pixels ColorsOf(const vcl::TIconImage& image)
{
    return Pixels(image.Colors.begin(), image.Colors.end());
}

inline Pixels Black(int w, int h)
{
    return Pixels(size_t(w) * size_t(h), 0);
}

struct BadCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
};

// Each case fails with EInvalidGraphic "Invalid icon image: " and a message holding its text.
inline void ExpectRefusals(const std::vector<BadCase>& cases)
{
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            Decode(c.Bytes);
            ADD_FAILURE() << "decoded";
        } catch (const vcl::EInvalidGraphic& error) {
            EXPECT_NE(error.Message().find(c.Message), std::string::npos) << error.Message();
            EXPECT_EQ(error.Message().rfind("Invalid icon image: ", 0), 0u) << error.Message();
        }
    }
}

} // namespace icontest
