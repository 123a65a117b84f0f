#pragma once

#include "platform/Classes/TObject.h"

#include <memory>

namespace vcl {

class TStream;
struct TIconImage;
using HICON = const TIconImage*;

// An icon: one image chosen from an ICO/CUR file image and decoded (see IconDecoder.h).
// LoadFromStream reads from the stream's position to its end and raises EInvalidGraphic,
// saying why, on an image it cannot decode; the icon is then left as it was.
class TIcon : public TObject {
public:
    TIcon();
    ~TIcon() override;
    std::string ClassName() const override { return "TIcon"; }

    void LoadFromStream(TStream* stream);
    int Width() const;
    int Height() const;
    HICON Handle() const { return FImage.get(); }
    bool Empty() const { return !FImage; }

private:
    std::unique_ptr<TIconImage> FImage;
};

} // namespace vcl
