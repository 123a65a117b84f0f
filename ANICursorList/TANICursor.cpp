#include "ANICursorList/TANICursor.h"

#include "platform/Controls/Dialogs.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Windows/Windows.h"

#include <algorithm>
#include <memory>

namespace ANICursorList {

namespace {

// Entry IDs as the little-endian 32-bit values that their four bytes form.
constexpr uint32_t IdRIFF = 0x46464952;
constexpr uint32_t IdACON = 0x4E4F4341;
constexpr uint32_t IdLIST = 0x5453494C;
constexpr uint32_t IdINFO = 0x4F464E49;
constexpr uint32_t Idfram = 0x6D617266;
constexpr uint32_t IdINAM = 0x4D414E49;
constexpr uint32_t IdIART = 0x54524149;
constexpr uint32_t Idanih = 0x68696E61;
constexpr uint32_t Idrate = 0x65746172;
constexpr uint32_t Idseq = 0x20716573;
constexpr uint32_t Idicon = 0x6E6F6369;

constexpr int32_t AniHeaderSize = 36;
constexpr int AniHeaderStepsOffset = 8;
constexpr int AniHeaderRateOffset = 28;
// More steps than this is no cursor but a header meant to make us fill two huge lists.
constexpr int32_t MaxStepCount = 65535;

// The reader's own failures carry no text: the message box says what happened.
[[noreturn]] void ReadFailed()
{
    throw vcl::Exception();
}

int32_t LittleEndian32(const uint8_t* bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

// The walk over FData: reads that fail the whole read when the data runs out.
class TEntryReader {
public:
    explicit TEntryReader(vcl::TMemoryStream* data)
        : FData(data)
    {
    }

    int64_t Remaining() { return std::max<int64_t>(FData->Size() - FData->Position(), 0); }
    bool AtLeastTwoBytesLeft() { return FData->Position() < FData->Size() - 1; }

    uint32_t ReadId() { return static_cast<uint32_t>(ReadInt32()); }

    int32_t ReadInt32()
    {
        uint8_t bytes[4];
        if (FData->Read(bytes, 4) != 4)
            ReadFailed();
        return LittleEndian32(bytes);
    }

    int32_t ReadUpTo(void* buffer, int32_t count) { return FData->Read(buffer, count); }

    // Passes over zero bytes after a text, ending on the first byte that is not zero, or one
    // byte before the end when only zeros remain.
    void SkipZeros()
    {
        if (FData->Position() >= FData->Size())
            return;
        uint8_t byte = 0;
        FData->Read(&byte, 1);
        while (byte == 0 && FData->Position() < FData->Size())
            FData->Read(&byte, 1);
        FData->Seek(-1, vcl::TSeekOrigin::soCurrent);
    }

    // The pad byte that RIFF puts after a chunk of odd size.
    void SkipPadByte()
    {
        int64_t position = FData->Position();
        if (position < FData->Size() && FData->Memory()[position] == 0)
            FData->SetPosition(position + 1);
    }

    const uint8_t* Here() { return FData->Memory() + FData->Position(); }
    void Advance(int64_t count) { FData->Seek(count, vcl::TSeekOrigin::soCurrent); }

private:
    vcl::TMemoryStream* FData;
};

// A text entry: its bytes up to the first zero. A text cut short by the end of the data is
// stored before the read fails; the buffer never exceeds what the data still holds.
void ReadText(TEntryReader& reader, std::string& text)
{
    int32_t size = reader.ReadInt32();
    if (size < 0)
        ReadFailed();
    auto available = static_cast<int32_t>(std::min<int64_t>(size, reader.Remaining()));
    std::string buffer(static_cast<size_t>(available) + 1, '\0');
    int32_t read = reader.ReadUpTo(buffer.data(), available);
    text.assign(buffer.c_str());
    if (read < size)
        ReadFailed();
    reader.SkipZeros();
}

void ReadHeader(TEntryReader& reader, int& stepCount, int& defaultRate)
{
    if (reader.ReadInt32() != AniHeaderSize)
        ReadFailed();
    uint8_t header[AniHeaderSize];
    if (reader.ReadUpTo(header, AniHeaderSize) != AniHeaderSize)
        ReadFailed();
    int32_t steps = LittleEndian32(header + AniHeaderStepsOffset);
    if (steps > MaxStepCount)
        ReadFailed();
    stepCount = steps;
    defaultRate = LittleEndian32(header + AniHeaderRateOffset);
}

// Appends size div 4 values one by one, so that a list cut short keeps its leading values.
// The size mod 4 bytes left over are not skipped.
void ReadValues(TEntryReader& reader, vcl::TList* list)
{
    int32_t count = reader.ReadInt32() / 4;
    for (int32_t i = 0; i < count; ++i)
        list->AddInteger(reader.ReadInt32());
}

// The frame image is loaded from a copy whose type field says "icon", so that cursor frames
// load as icons while FData keeps them as they are.
void ReadFrame(TEntryReader& reader, vcl::TList* icons)
{
    int32_t size = reader.ReadInt32();
    if (size < 0 || size > reader.Remaining())
        ReadFailed();
    vcl::TMemoryStream image;
    image.WriteBuffer(reader.Here(), size);
    reader.Advance(size);
    if (size < 3)
        ReadFailed();
    const uint8_t iconType = 1;
    image.SetPosition(2);
    image.WriteBuffer(&iconType, 1);
    image.SetPosition(0);
    auto icon = std::make_unique<vcl::TIcon>();
    icon->LoadFromStream(&image);
    icons->Add(icon.get());
    icon.release();
    if (size % 2 == 1)
        reader.SkipPadByte();
}

} // namespace

TANICursor::TANICursor()
{
    try {
        FData = new vcl::TMemoryStream;
        FIcons = new vcl::TList;
        FRates = new vcl::TList;
        FSequence = new vcl::TList;
        FTimer = new vcl::TTimer(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer(vcl::TNotifyEvent::Bind(this, &TANICursor::TimerEvent));
    } catch (...) {
        FreeOwned();
        throw;
    }
    FStep = 0;
}

TANICursor::~TANICursor()
{
    FTimer->SetEnabled(false);
    if (FAnimated)
        FControl->Invalidate();
    FreeOwned();
}

void TANICursor::FreeOwned()
{
    if (FIcons != nullptr)
        for (int i = 0; i < FIcons->Count(); ++i)
            delete static_cast<vcl::TIcon*>(FIcons->Get(i));
    vcl::FreeAndNil(FTimer);
    vcl::FreeAndNil(FIcons);
    vcl::FreeAndNil(FSequence);
    vcl::FreeAndNil(FRates);
    vcl::FreeAndNil(FData);
}

void TANICursor::SetFields()
{
    try {
        ReadEntries();
    } catch (...) {
        vcl::MessageDlg("Error reading cursor file", vcl::mtError, { vcl::mbOK }, 0);
        throw;
    }
    ApplyDefaults();
}

void TANICursor::ReadEntries()
{
    TEntryReader reader(FData);
    FData->SetPosition(0);
    uint8_t first[4];
    if (reader.ReadUpTo(first, 4) != 4 || static_cast<uint32_t>(LittleEndian32(first)) != IdRIFF)
        ReadFailed();
    reader.ReadInt32();

    bool haveHeader = false;
    while (reader.AtLeastTwoBytesLeft()) {
        switch (reader.ReadId()) {
        case IdACON:
        case IdINFO:
        case Idfram:
            break;
        case IdLIST:
            reader.ReadInt32();
            break;
        case IdINAM:
            ReadText(reader, FTitle);
            break;
        case IdIART:
            ReadText(reader, FAuthor);
            break;
        case Idanih:
            ReadHeader(reader, FStepCount, FDefaultRate);
            haveHeader = true;
            break;
        case Idrate:
            ReadValues(reader, FRates);
            break;
        case Idseq:
            ReadValues(reader, FSequence);
            break;
        case Idicon:
            ReadFrame(reader, FIcons);
            break;
        default:
            ReadFailed();
        }
    }
    // Without a header the file names no steps; the system's cursor loader refuses such a file
    // too, so it never enters a list that registers its cursors with the screen.
    if (!haveHeader)
        ReadFailed();
}

void TANICursor::ApplyDefaults()
{
    if (FSequence->Count() == 0)
        for (int step = 0; step < FStepCount; ++step)
            FSequence->AddInteger(step);
    if (FRates->Count() == 0)
        for (int step = 0; step < FStepCount; ++step)
            FRates->AddInteger(FDefaultRate);
}

vcl::TIcon* TANICursor::GetIcon(int step) const
{
    return static_cast<vcl::TIcon*>(FIcons->Get(FSequence->GetInteger(step)));
}

void TANICursor::DrawIcon(
    vcl::TCanvas* canvas, int x, int y, int step, int width, int height, vcl::TBrush* brush) const
{
    if (step < 0)
        step = 0;
    else if (step > FStepCount - 1)
        step = FStepCount - 1;
    vcl::TIcon* icon = GetIcon(step);
    if (width < 0)
        width = icon->Width();
    if (height < 0)
        height = icon->Height();
    vcl::HBRUSH background = brush != nullptr ? brush->Handle() : canvas->Brush()->Handle();
    vcl::DrawIconEx(canvas->Handle(), x, y, icon->Handle(), width, height, 0, background, vcl::DI_NORMAL);
}

} // namespace ANICursorList
