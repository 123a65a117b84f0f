#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <string>

namespace vcl {
class TTimer;
class TWinControl;
} // namespace vcl

namespace ANICursorList {

// One animated cursor: the complete ANI file as it was read, its frame icons, its steps and
// rates, its title and author, and the state of its playback on a windowed control.
class TANICursor : public vcl::TObject {
public:
    TANICursor();
    ~TANICursor() override;
    std::string ClassName() const override { return "TANICursor"; }

    // Fills the cursor from FData, which holds the whole file.
    void SetFields();

    std::string GetTitle() const { return FTitle; }
    std::string GetAuthor() const { return FAuthor; }
    int GetStepCount() const { return FStepCount; }
    vcl::TIcon* GetIcon(int step) const;
    void DrawIcon(
        vcl::TCanvas* canvas, int x, int y, int step, int width, int height, vcl::TBrush* brush) const;

    void Animate(
        vcl::TWinControl* control, int x, int y, int width, int height, vcl::TBrush* brush, bool show);
    void ShowAnimation();
    void HideAnimation();
    void SetAnimation(bool value);
    void TimerEvent(vcl::TObject* sender);

    // The fields, in the order the cursor keeps them.
    vcl::TMemoryStream* FData = nullptr;
    vcl::TList* FIcons = nullptr;
    int FStepCount = 0;
    std::string FTitle;
    std::string FAuthor;
    int FDefaultRate = 0;
    vcl::TList* FRates = nullptr;
    vcl::TList* FSequence = nullptr;
    bool FAnimated = false;
    vcl::TTimer* FTimer = nullptr;
    vcl::TWinControl* FControl = nullptr;
    int FX = 0;
    int FY = 0;
    int FWidth = 0;
    int FHeight = 0;
    vcl::TBrush* FBrush = nullptr;
    int FStep = 0;

private:
    void DrawCurIcon();
    void ReadEntries();
    void ApplyDefaults();
    // Frees what the cursor owns, in the order its destructor states; safe on a half-made one.
    void FreeOwned();
};

} // namespace ANICursorList
