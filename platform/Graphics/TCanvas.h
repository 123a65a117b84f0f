#pragma once

#include "platform/Classes/TObject.h"
#include "platform/Graphics/DeviceContext.h"
#include "platform/Graphics/TBrush.h"

namespace vcl {

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// A canvas draws on a device context. A new canvas has no handle and a white solid brush;
// the handle is set by its owner (a bitmap) or by whoever borrowed a device context.
class TCanvas : public TObject {
public:
    TCanvas() = default;
    ~TCanvas() override = default;
    std::string ClassName() const override { return "TCanvas"; }

    HDC Handle() const { return FHandle; }
    void SetHandle(HDC handle) { FHandle = handle; }
    TBrush* Brush() { return &FBrush; }
    void FillRect(const TRect& rect);

private:
    HDC FHandle = nullptr;
    TBrush FBrush;
};

} // namespace vcl
