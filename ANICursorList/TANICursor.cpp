#include "ANICursorList/TANICursor.h"

#include "platform/Classes/LittleEndian.h"
#include "platform/Controls/Dialogs.h"
#include "platform/Controls/TTimer.h"
#include "platform/Controls/TWinControl.h"
#include "platform/Graphics/IconDirectory.h"
#include "platform/Windows/Windows.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace ANICursorList {

namespace {

constexpr int32_t AniHeaderSize = 36;
constexpr int AniHeaderStepsOffset = 8;
constexpr int AniHeaderRateOffset = 28;
// More steps than this is no cursor but a header meant to make us fill two huge lists.
constexpr int32_t MaxStepCount = 65535;

// An entry ID for a message: its four characters, bytes outside printable ASCII as \xHH.
std::string IdText(uint32_t id)
{
    std::string text;
    for (char c : vcl::FourCCText(id)) {
        auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x20 && byte < 0x7F && c != '\'' && c != '\\' ? std::string(1, c)
                                                                      : vcl::Format("\\x%02X", byte);
    }
    return "'" + text + "'";
}

// The reader's own failures carry no text: the message box says what happened.
[[noreturn]] void ReadFailed()
{
    throw vcl::Exception();
}

// The walk over FData: reads that fail the whole read when the data runs out. Each failure
// leaves its reason, told against the entry that the walk is in, for a caller that asks.
class TEntryReader {
public:
    TEntryReader(
        vcl::TMemoryStream* data, const uint32_t& entryId, const int64_t& entryStart, std::string& reason)
        : FData(data)
        , FEntryId(entryId)
        , FEntryStart(entryStart)
        , FReason(reason)
    {
    }

    int64_t Position() { return FData->Position(); }
    int64_t Remaining() { return std::max<int64_t>(FData->Size() - FData->Position(), 0); }
    bool AtLeastTwoBytesLeft() { return FData->Position() < FData->Size() - 1; }

    // The entry the walk is in, for a reason: "entry 'rate' at offset 20".
    int64_t EntryStart() const { return FEntryStart; }
    std::string Entry() const
    {
        return vcl::Format(
            "entry %s at offset %lld", IdText(FEntryId).c_str(), static_cast<long long>(FEntryStart));
    }
    std::string InEntry() const { return FEntryStart < 0 ? "in the RIFF header" : "in " + Entry(); }

    void NoteReason(std::string reason) { FReason = std::move(reason); }
    [[noreturn]] void Fail(std::string reason)
    {
        NoteReason(std::move(reason));
        ReadFailed();
    }

    uint32_t ReadId()
    {
        uint8_t bytes[4];
        int32_t read = FData->Read(bytes, 4);
        if (read != 4)
            Fail(vcl::Format("cut short at offset %lld: an entry ID needs 4 bytes, %d remain",
                static_cast<long long>(Position() - read), read));
        return vcl::ReadLE32(bytes);
    }

    // A size or a value; value and count name a value of a list in the reason.
    int32_t ReadInt32(int32_t value = -1, int32_t count = 0)
    {
        uint8_t bytes[4];
        int32_t read = FData->Read(bytes, 4);
        if (read != 4)
            Fail(vcl::Format("cut short at offset %lld %s%s: 4 bytes needed, %d remain",
                static_cast<long long>(Position() - read), InEntry().c_str(),
                value < 0 ? "" : vcl::Format(" (value %d of %d)", value, count).c_str(), read));
        return vcl::ReadLES32(bytes);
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
    const uint32_t& FEntryId;
    const int64_t& FEntryStart;
    std::string& FReason;
};

// A text entry: its bytes up to the first zero. A text cut short by the end of the data is
// stored before the read fails; the buffer never exceeds what the data still holds.
void ReadText(TEntryReader& reader, std::string& text)
{
    int32_t size = reader.ReadInt32();
    if (size < 0)
        reader.Fail(vcl::Format("%s has a negative size (%d)", reader.Entry().c_str(), size));
    const int64_t position = reader.Position();
    auto available = static_cast<int32_t>(std::min<int64_t>(size, reader.Remaining()));
    std::string buffer(static_cast<size_t>(available) + 1, '\0');
    int32_t read = reader.ReadUpTo(buffer.data(), available);
    // The text ends at its first zero byte.
    text.assign(buffer, 0, buffer.find('\0'));
    if (read < size)
        reader.Fail(vcl::Format("cut short at offset %lld %s: its text of %d bytes has %d",
            static_cast<long long>(position), reader.InEntry().c_str(), size, read));
    reader.SkipZeros();
}

void ReadHeader(TEntryReader& reader, int& stepCount, int& defaultRate)
{
    const auto start = static_cast<long long>(reader.EntryStart());
    int32_t size = reader.ReadInt32();
    if (size != AniHeaderSize)
        reader.Fail(
            vcl::Format("the header (entry 'anih' at offset %lld) has size %d; it must be 36", start, size));
    const int64_t position = reader.Position();
    uint8_t header[AniHeaderSize];
    int32_t read = reader.ReadUpTo(header, AniHeaderSize);
    if (read != AniHeaderSize)
        reader.Fail(vcl::Format("cut short at offset %lld %s: the header needs 36 bytes, %d remain",
            static_cast<long long>(position), reader.InEntry().c_str(), read));
    int32_t steps = vcl::ReadLES32(header + AniHeaderStepsOffset);
    if (steps > MaxStepCount)
        reader.Fail(vcl::Format("the header (entry 'anih' at offset %lld) names %d steps; at most %d", start,
            steps, MaxStepCount));
    stepCount = steps;
    defaultRate = vcl::ReadLES32(header + AniHeaderRateOffset);
}

// Appends size div 4 values one by one, so that a list cut short keeps its leading values.
// The size mod 4 bytes left over are not skipped.
void ReadValues(TEntryReader& reader, vcl::TList* list)
{
    int32_t count = reader.ReadInt32() / 4;
    for (int32_t i = 0; i < count; ++i)
        list->AddInteger(reader.ReadInt32(i, count));
}

// The pixels that the frame's image declares, before it is decoded, its type field read as
// "icon"; a frame that does not say is left for the decoder to refuse.
int64_t DeclaredPixels(const uint8_t* image, size_t size)
{
    try {
        vcl::TIconImageSize declared
            = vcl::SelectedIconImageSize(image, size, vcl::TIconTypeField::LowByteAsIcon);
        return std::min<int64_t>(declared.Width, INT32_MAX) * std::min<int64_t>(declared.Height, INT32_MAX);
    } catch (const vcl::Exception&) {
        return 0;
    }
}

// The frame image is decoded where it lies in FData, its type field read as "icon", so that
// cursor frames load as icons while FData keeps them as they are. Its pixels stay while those
// kept so far stay within what the file's bytes allow; else they are decoded again when drawn.
// Where the image lies goes to frames when a caller asked.
void ReadFrame(TEntryReader& reader, vcl::TList* icons, vcl::TIconPool* pool, int64_t heldPixels,
    int64_t& keptPixels, std::vector<TANIReadReport::TFrameBytes>* frames)
{
    const int frame = icons->Count();
    const auto start = static_cast<long long>(reader.EntryStart());
    int32_t size = reader.ReadInt32();
    if (size < 0)
        reader.Fail(vcl::Format(
            "frame %d (entry 'icon' at offset %lld) has a negative size (%d)", frame, start, size));
    if (size > reader.Remaining())
        reader.Fail(vcl::Format("cut short at offset %lld in frame %d (entry 'icon' at offset %lld): "
                                "its size says %d bytes, %lld remain",
            static_cast<long long>(reader.Position()), frame, start, size,
            static_cast<long long>(reader.Remaining())));
    const int64_t offset = reader.Position();
    const uint8_t* image = reader.Here();
    reader.Advance(size);
    if (size < 3)
        reader.Fail(
            vcl::Format("frame %d (entry 'icon' at offset %lld) holds %d bytes, too few for an icon image",
                frame, start, size));
    const int64_t declared = DeclaredPixels(image, size_t(size));
    const bool keep = declared <= heldPixels - keptPixels;
    auto icon = std::make_unique<vcl::TIcon>();
    try {
        icon->LoadFromMemory(image, static_cast<size_t>(size), vcl::TIconTypeField::LowByteAsIcon,
            keep ? vcl::TIconPixels::Keep : vcl::TIconPixels::WhenDrawn, pool);
    } catch (const vcl::Exception& error) {
        reader.NoteReason(vcl::Format("frame %d (entry 'icon' at offset %lld) is no icon image: %s", frame,
            start, error.Message().c_str()));
        throw;
    }
    if (keep)
        keptPixels += int64_t { icon->Width() } * icon->Height();
    icons->Add(icon.get());
    static_cast<void>(icon.release()); // the list owns it now
    if (frames != nullptr)
        frames->push_back({ offset, size });
    if (size % 2 == 1)
        reader.SkipPadByte();
}

// Why the read stopped where the reader itself named no reason: what failed beneath it.
std::string UnnamedReason(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

std::vector<int32_t> Integers(const vcl::TList& list)
{
    std::vector<int32_t> values;
    values.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(list.GetInteger(i));
    return values;
}

} // namespace

TANICursor::TANICursor(std::shared_ptr<vcl::TIconPool> pool)
    : TANICursor(TForReading {}, std::move(pool))
{
    if (vcl::InstalledWidgetset() != nullptr)
        Timer();
}

TANICursor::TANICursor(TForReading /*reading*/, std::shared_ptr<vcl::TIconPool> pool)
    : FData(std::make_unique<vcl::TMemoryStream>())
    , FIcons(std::make_unique<vcl::TList>())
    , FRates(std::make_unique<vcl::TList>())
    , FSequence(std::make_unique<vcl::TList>())
    , FIconPool(std::move(pool))
{
    FStep = 0;
}

vcl::TTimer& TANICursor::Timer()
{
    if (!FTimer) {
        FTimer = std::make_unique<vcl::TTimer>(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer(vcl::TNotifyEvent::Bind(this, &TANICursor::TimerEvent));
    }
    return *FTimer;
}

// The timer stops before the control is told to repaint; then the icons go, from index 0 up,
// and the owned objects in the order timer, icons, sequence, rates, stored file.
TANICursor::~TANICursor()
{
    if (FTimer)
        FTimer->SetEnabled(false);
    if (FAnimated)
        FControl->Invalidate();
    for (int i = 0; i < FIcons->Count(); ++i)
        delete static_cast<vcl::TIcon*>(FIcons->Get(i));
    FTimer.reset();
    FIcons.reset();
    FSequence.reset();
    FRates.reset();
    FData.reset();
}

// The icons decoded from the stored file share their images while its bytes stay as they
// are: before they change, the icons forget them.
void TANICursor::ForgetData()
{
    for (int i = 0; i < FIcons->Count(); ++i)
        Frame(i)->ForgetBytes();
}

// A file longer than a cursor may hold is refused from its size, before a byte is read.
void TANICursor::LoadData(vcl::TStream* source)
{
    const int64_t size = source->Size();
    if (size > MaxFileSize)
        throw vcl::EReadError(
            vcl::Format("The file of %lld bytes is longer than the %lld bytes a cursor may hold",
                static_cast<long long>(size), static_cast<long long>(MaxFileSize)));
    ForgetData();
    FData->LoadFromStream(source);
}

// The bytes are written into an emptied stream, which sizes it to them without clearing first
// what they then overwrite.
void TANICursor::LoadData(const void* bytes, int64_t size)
{
    if (size <= 0 || size > INT32_MAX) {
        LoadData(size, [&](uint8_t* memory) {
            if (size > 0)
                std::memcpy(memory, bytes, static_cast<size_t>(size));
        });
        return;
    }
    ForgetData();
    FData->Clear();
    FData->WriteBuffer(bytes, static_cast<int32_t>(size));
    FData->SetPosition(0);
}

void TANICursor::LoadData(int64_t size, const std::function<void(uint8_t* bytes)>& fill)
{
    ForgetData();
    FData->SetSize(size);
    FData->SetPosition(0);
    fill(FData->Memory());
}

void TANICursor::SaveData(vcl::TStream* target) const
{
    FData->SaveToStream(target);
}

int64_t TANICursor::PixelBudget(int64_t fileSize)
{
    return std::min(MaxDecodedPixels, PixelBudgetFloor + PixelsPerByte * std::max<int64_t>(fileSize, 0));
}

int64_t TANICursor::HeldPixels() const
{
    int64_t pixels = 0;
    for (int i = 0; i < FrameCount(); ++i)
        if (Frame(i)->HoldsPixels())
            pixels += int64_t { Frame(i)->Width() } * Frame(i)->Height();
    return pixels;
}

void TANICursor::SetFields(TANIReadReport* report)
{
    try {
        ReadFields(report);
    } catch (...) {
        vcl::MessageDlg("Error reading cursor file", vcl::mtError, { vcl::mbOK }, 0);
        throw;
    }
}

void TANICursor::ReadFields(TANIReadReport* report)
{
    FReadStop.clear();
    if (report != nullptr)
        *report = {};
    std::string reason;
    try {
        ReadEntries(report != nullptr ? &report->Frames : nullptr, reason);
    } catch (...) {
        if (FReadStop.empty())
            FReadStop = FReadOffset < 0 ? "in its RIFF header"
                : FReadId == 0          ? vcl::Format(
                               "at offset %lld, where an entry ID is cut short", static_cast<long long>(FReadOffset))
                               : vcl::Format("in entry %s at offset %lld", IdText(FReadId).c_str(),
                                   static_cast<long long>(FReadOffset));
        if (report != nullptr) {
            report->Reason = reason.empty() ? UnnamedReason(std::current_exception()) : reason;
            report->StopId = FReadId;
            report->StopOffset = FReadOffset;
        }
        throw;
    }
    ApplyDefaults();
}

void TANICursor::ReadEntries(std::vector<TANIReadReport::TFrameBytes>* frames, std::string& reason)
{
    TEntryReader reader(FData.get(), FReadId, FReadOffset, reason);
    FData->SetPosition(0);
    FReadId = 0;
    FReadOffset = -1;
    uint8_t first[4];
    int32_t read = reader.ReadUpTo(first, 4);
    if (read != 4)
        reader.Fail(vcl::Format("not a RIFF file: it holds only %d bytes", read));
    if (vcl::ReadLE32(first) != vcl::FourCC("RIFF"))
        reader.Fail("not a RIFF file: it starts with " + IdText(vcl::ReadLE32(first))
            + ", an animated cursor with 'RIFF'");
    reader.ReadInt32();

    const int64_t heldPixels = HeldPixelsPerByte * DataSize();
    int64_t keptPixels = 0;
    bool haveHeader = false;
    while (reader.AtLeastTwoBytesLeft()) {
        FReadOffset = FData->Position();
        // 0 while the ID itself is read, which may be cut short.
        FReadId = 0;
        FReadId = reader.ReadId();
        switch (FReadId) {
        case vcl::FourCC("ACON"):
        case vcl::FourCC("INFO"):
        case vcl::FourCC("fram"):
            break;
        case vcl::FourCC("LIST"):
            reader.ReadInt32();
            break;
        case vcl::FourCC("INAM"):
            ReadText(reader, FTitle);
            break;
        case vcl::FourCC("IART"):
            ReadText(reader, FAuthor);
            break;
        case vcl::FourCC("anih"):
            ReadHeader(reader, FStepCount, FDefaultRate);
            haveHeader = true;
            break;
        case vcl::FourCC("rate"):
            ReadValues(reader, FRates.get());
            break;
        case vcl::FourCC("seq "):
            ReadValues(reader, FSequence.get());
            break;
        case vcl::FourCC("icon"):
            ReadFrame(reader, FIcons.get(), FIconPool.get(), heldPixels, keptPixels, frames);
            break;
        default:
            // The entry after the RIFF size is the form type.
            if (FReadOffset == 8)
                reader.Fail(
                    "a RIFF file of form " + IdText(FReadId) + ", not an animated cursor (form 'ACON')");
            reader.Fail(reader.Entry() + " is not one an animated cursor holds");
        }
    }
    // Without a header the file names no steps; the system's cursor loader refuses such a file
    // too, so it never enters a list that registers its cursors with the screen.
    if (!haveHeader) {
        FReadStop = "at its end: it has no header (entry 'anih')";
        FReadId = 0;
        FReadOffset = DataSize();
        reader.Fail("no header (entry 'anih'), so the file names no steps");
    }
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

std::vector<int32_t> TANICursor::Rates() const
{
    return Integers(*FRates);
}

std::vector<int32_t> TANICursor::Sequence() const
{
    return Integers(*FSequence);
}

int TANICursor::LastStep() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(FStepCount) - 1U);
}

int TANICursor::ClampedStep(int step) const
{
    if (step < 0)
        return 0;
    return std::min(step, LastStep());
}

void TANICursor::DrawIcon(
    vcl::TCanvas* canvas, int x, int y, int step, int width, int height, vcl::TBrush* brush) const
{
    vcl::TIcon* icon = GetIcon(ClampedStep(step));
    if (width < 0)
        width = icon->Width();
    if (height < 0)
        height = icon->Height();
    vcl::HBRUSH background = brush != nullptr ? brush->Handle() : canvas->Brush()->Handle();
    vcl::DrawIconEx(canvas->Handle(), x, y, icon->Handle(), width, height, 0, background, vcl::DI_NORMAL);
}

} // namespace ANICursorList
