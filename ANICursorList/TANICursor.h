#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TTimer;
class TWinControl;
} // namespace vcl

namespace ANICursorList {

class TANICursorTestPeer;
class TANICursor;

// What a read found, for a caller that asks (a tool that explains a refusal or looks into the
// frames' images): where the image of each frame lies in the stored file and, when the read
// failed, where and why it stopped.
struct TANIReadReport {
    // The body of one "icon" entry: Size bytes from Offset of the stored file.
    struct TFrameBytes {
        int64_t Offset = 0;
        int64_t Size = 0;
    };
    // One for each frame icon the read made, in file order.
    std::vector<TFrameBytes> Frames;
    // Empty after a read that succeeded; else why it stopped ("entry 'JUNK' at offset 44 is
    // not one an animated cursor holds").
    std::string Reason;
    // The entry it stopped in: its ID, 0 where the ID itself was cut short or no entry was
    // begun, and the offset where it starts, -1 in the RIFF header.
    uint32_t StopId = 0;
    int64_t StopOffset = -1;
};

// Tells a cursor when the control that it paints on is freed, so that it never touches a
// control that has gone.
class TControlWatch final : public vcl::TComponent {
public:
    explicit TControlWatch(TANICursor* cursor)
        : vcl::TComponent(nullptr)
        , FCursor(cursor)
    {
    }
    std::string ClassName() const override { return "TControlWatch"; }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    TANICursor* FCursor;
};

// One animated cursor: the complete ANI file as it was read, its frame icons, its steps and
// rates, its title and author, and the state of its playback on a windowed control.
class TANICursor : public vcl::TObject {
public:
    // The frames are loaded through pool, which the cursor keeps: a list gives its cursors
    // one, so that copies of one file share their frames' images.
    explicit TANICursor(std::shared_ptr<vcl::TIconPool> pool = vcl::TIconPool::Create());
    // A cursor that a reader inside another program makes only to read a file: it asks the
    // backend for its timer only once it is played, so that a read on any thread of a program
    // with a backend leaves the backend untouched.
    struct TForReading { };
    explicit TANICursor(TForReading, std::shared_ptr<vcl::TIconPool> pool = vcl::TIconPool::Create());
    ~TANICursor() override;
    TANICursor(const TANICursor&) = delete;
    TANICursor& operator=(const TANICursor&) = delete;
    std::string ClassName() const override { return "TANICursor"; }

    // The stored file of a cursor not yet read: the whole of source from its beginning, the
    // bytes given, or size bytes that fill writes in place. SetFields then reads it.
    void LoadData(vcl::TStream* source);
    void LoadData(const void* bytes, int64_t size);
    void LoadData(int64_t size, const std::function<void(uint8_t* bytes)>& fill);
    // Fills the cursor from its stored file. Every frame is decoded as it is read, so that a
    // frame the icon loader refuses fails the read; its pixels are kept while those kept stay
    // within HeldPixelsPerByte of the file's bytes, and the other frames decode them again
    // when first drawn. So a file of frames within the dimension caps is read whatever their
    // compression, and what a cursor holds until it is drawn is bounded by its bytes. A caller
    // that gives a report learns from it where the frames lie or why the read failed; the
    // read is the same with it and without.
    void SetFields(TANIReadReport* report = nullptr);
    // Reads as SetFields does, but tells no one of a failure: for a reader inside a program
    // that is not ours (an image plugin), which reports the failure its own way and may have
    // no backend at all.
    void ReadFields(TANIReadReport* report = nullptr);
    static constexpr int64_t HeldPixelsPerByte = 8;
    // The pixels of the frames that the cursor holds decoded (as read, or once drawn).
    int64_t HeldPixels() const;
    // Where the last SetFields stopped when it failed, for a message ("in entry 'JUNK' at
    // offset 44"); empty after a read that succeeded.
    const std::string& ReadStop() const { return FReadStop; }
    // The decoded pixels that a program that decodes every image of a file's frames at once
    // (to list them, to convert them) allows a file of fileSize bytes: a floor for small files
    // of large well-compressed frames, then a fixed number per byte, never more than
    // MaxDecodedPixels, so that any file under a megabyte stays under 200 MB there.
    static int64_t PixelBudget(int64_t fileSize);
    static constexpr int64_t MaxDecodedPixels = int64_t { 64 } * 1024 * 1024;
    static constexpr int64_t PixelBudgetFloor = int64_t { 1 } * 1024 * 1024;
    static constexpr int64_t PixelsPerByte = 8;
    // The longest file a cursor holds: what the form stream stores a cursor's length in.
    static constexpr int64_t MaxFileSize = INT32_MAX;

    std::string GetTitle() const { return FTitle; }
    std::string GetAuthor() const { return FAuthor; }
    int GetStepCount() const { return FStepCount; }
    int GetDefaultRate() const { return FDefaultRate; }
    vcl::TIcon* GetIcon(int step) const;
    void DrawIcon(
        vcl::TCanvas* canvas, int x, int y, int step, int width, int height, vcl::TBrush* brush) const;

    // The stored file, byte for byte as it was given.
    const uint8_t* DataBytes() const { return FData->Memory(); }
    int64_t DataSize() const { return FData->Size(); }
    // Writes the whole stored file into target at its position.
    void SaveData(vcl::TStream* target) const;

    // The frame icons in file order, owned by the cursor; Frame raises the list's index error
    // outside 0 .. FrameCount() - 1.
    int FrameCount() const { return FIcons->Count(); }
    vcl::TIcon* Frame(int index) const { return static_cast<vcl::TIcon*>(FIcons->Get(index)); }
    // The rate in jiffies and the frame index of each step, as read or as the defaults made them.
    std::vector<int32_t> Rates() const;
    std::vector<int32_t> Sequence() const;
    // The frame index that the step shows; the list's index error outside the sequence.
    int StepFrame(int step) const { return FSequence->GetInteger(step); }
    // The step that DrawIcon draws for step: below 0 it is 0, beyond the last step the last.
    // The last step is the step count - 1 in the platform's wrapping 32-bit arithmetic, so a
    // cursor without steps clamps to a step that does not exist.
    int ClampedStep(int step) const;

    void Animate(
        vcl::TWinControl* control, int x, int y, int width, int height, vcl::TBrush* brush, bool show);
    void ShowAnimation();
    void HideAnimation();
    void SetAnimation(bool value);
    void TimerEvent(vcl::TObject* sender);
    bool Animated() const { return FAnimated; }
    // The step of the animation painted last, 0 before any.
    int CurrentStep() const { return FStep; }

private:
    friend class TANICursorTestPeer;
    friend class TControlWatch;

    int LastStep() const;
    void WatchControl(vcl::TWinControl* control);
    void ControlFreed(vcl::TComponent* control);
    void ForgetData();
    void DrawCurIcon();
    void ReadEntries(std::vector<TANIReadReport::TFrameBytes>* frames, std::string& reason);
    void ApplyDefaults();

    // The fields, in the order the cursor keeps them; the destructor releases the owned ones
    // in an order of its own.
    std::unique_ptr<vcl::TMemoryStream> FData;
    std::unique_ptr<vcl::TList> FIcons;
    int FStepCount = 0;
    std::string FTitle;
    std::string FAuthor;
    int FDefaultRate = 0;
    std::unique_ptr<vcl::TList> FRates;
    std::unique_ptr<vcl::TList> FSequence;
    bool FAnimated = false;
    // Made with the cursor where a backend is installed, else when the animation first starts:
    // a program that only reads cursors (an image loader in another toolkit's program) has none.
    std::unique_ptr<vcl::TTimer> FTimer;
    vcl::TTimer& Timer();
    vcl::TWinControl* FControl = nullptr;
    int FX = 0;
    int FY = 0;
    int FWidth = 0;
    int FHeight = 0;
    vcl::TBrush* FBrush = nullptr;
    int FStep = 0;
    // The entry that the reader is in, for ReadStop.
    uint32_t FReadId = 0;
    int64_t FReadOffset = 0;
    std::string FReadStop;
    // What the frame icons are loaded through; it outlives them.
    std::shared_ptr<vcl::TIconPool> FIconPool;
    // Made last and freed first: the control stops telling the cursor before anything goes.
    TControlWatch FControlWatch { this };
};

} // namespace ANICursorList
