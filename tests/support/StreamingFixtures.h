/*
 * Moves component trees between objects, binary form bytes and text, all through memory streams.
 * Each class describes its streamed members in a class info that is built once, on the first call
 * of Class(), and RegisterTestClasses makes these known by name, which must happen before a form
 * that uses them is read. The hex literal, Str and Cat put together expected streams by hand, to
 * set against what WriteForm and ToBinary give.
 */
#pragma once

// Small streamable classes for the form-streaming tests: a form with published handlers, a
// list that stores raw blobs under "Cursors" as the cursor list does, and a widget with a
// property of every kind.
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/Streaming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anitest {

using Bytes = std::vector<uint8_t>;

inline Bytes StreamBytes(vcl::TMemoryStream& stream)
{
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Pairs hex digits into bytes and skips every other character, so spaces may stand anywhere, even
// inside a pair. A last digit without a partner is dropped: "54 5" gives the single byte 0x54.
inline Bytes operator""_hex(const char* text, size_t length)
{
    Bytes bytes;
    // Holds the first digit of a pair, or -1 while none is waiting; -1 works as the mark because a
    // digit is 0 to 15.
    int high = -1;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'       ? c - 'a' + 10
            : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                         : -1;
        if (digit < 0)
            continue;
        if (high < 0)
            high = digit;
        else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

// A shortstr: the length byte and the text.
inline Bytes Str(const std::string& text)
{
    Bytes bytes(text.size() + 1);
    // One byte holds the length, so the text may have at most 255 characters.
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Streams under the name TForm1, not its C++ name, to match the worked example. Changes keeps the
// sender of each ANICursorList1Change call in order, so a test can see that a handler bound by
// name really ran, and for which object.
class TTestForm1 : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }
    void ANICursorList1Change(vcl::TObject* sender) { Changes.push_back(sender); }
    void ButtonClick(vcl::TObject*) { }
    // Published like the handlers although it takes an int and no sender, so that a test can name
    // a method that does not fit a notify event.
    void WrongSignature(int) { }
    std::vector<vcl::TObject*> Changes;

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TForm1", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TTestForm1(owner); },
            [](vcl::TClassInfo& c) {
                c.Method<TTestForm1>("ANICursorList1Change", &TTestForm1::ANICursorList1Change);
                c.Method<TTestForm1>("ButtonClick", &TTestForm1::ButtonClick);
                c.Method<TTestForm1>("WrongSignature", &TTestForm1::WrongSignature);
            });
        return info;
    }
};

// The shape of the cursor list in a stream, with blobs of any bytes in place of cursor files.
class TBlobList : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    // The name of the real cursor list, so that a stream written for that list can be read into
    // this class.
    std::string ClassName() const override { return "TANICursorList"; }
    const vcl::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const vcl::TNotifyEvent& value) { FOnChange = value; }
    // One definition serves both directions, with one callback for reading and one for writing.
    // The last argument says whether there is anything to write, so an empty list leaves "Cursors"
    // out of the stream.
    void DefineProperties(vcl::TFiler* filer) override
    {
        vcl::TComponent::DefineProperties(filer);
        filer->DefineProperty(
            "Cursors", [this](vcl::TReader* reader) { ReadData(reader); },
            [this](vcl::TWriter* writer) { WriteData(writer); }, !Blobs.empty());
    }
    // Appends to Blobs without clearing it, so reading into a list that already holds blobs keeps
    // the old ones in front.
    void ReadData(vcl::TReader* reader)
    {
        StateWhileReading = ComponentState();
        reader->ReadListBegin();
        while (!reader->EndOfList()) {
            int32_t size = reader->ReadInteger();
            // This must come before the allocation: the size is taken from the stream, and a
            // negative one would become a huge size_t in the cast below.
            reader->CheckAvailable(size);
            Bytes blob(static_cast<size_t>(size));
            reader->Read(blob.data(), size);
            Blobs.push_back(std::move(blob));
        }
        reader->ReadListEnd();
    }
    void WriteData(vcl::TWriter* writer)
    {
        writer->WriteListBegin();
        // Each blob is its length as an integer followed by its raw bytes, the same order in which
        // ReadData takes them. The list end mark, not a count, closes the sequence.
        for (const Bytes& blob : Blobs) {
            writer->WriteInteger(static_cast<int32_t>(blob.size()));
            writer->Write(blob.data(), static_cast<int32_t>(blob.size()));
        }
        writer->WriteListEnd();
    }
    void Loaded() override
    {
        // Recorded before the inherited call, which may change the state, so each entry shows the
        // state on entering Loaded. The number of entries tells how often it ran.
        LoadedCalls.push_back(ComponentState());
        vcl::TComponent::Loaded();
    }

    std::vector<Bytes> Blobs;
    vcl::TComponentState StateWhileReading;
    std::vector<vcl::TComponentState> LoadedCalls;
    vcl::TNotifyEvent FOnChange;

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TANICursorList", &vcl::TComponentClass(),
            [](vcl::TComponent* owner) { return new TBlobList(owner); },
            [](vcl::TClassInfo& c) {
                c.Event<TBlobList>("OnChange", &TBlobList::OnChange, &TBlobList::SetOnChange);
                // No getter or setter is given here, because the values pass through
                // DefineProperties.
                c.RawProperty("Cursors");
            });
        return info;
    }
};

// The class infos below list the names of these values in the same order, so a value added or
// moved here needs the same change there.
enum class TTestAlign { alNone, alTop, alClient };
enum class TTestStyle { fsBold, fsItalic, fsUnderline };
using TTestStyles = vcl::TSet<TTestStyle>;

// A persistent object that is not a component: it has no owner and is streamed as part of the
// widget that holds it. That is why its class info has nullptr where the components give a
// function that creates them.
class TTestFont : public vcl::TPersistent {
public:
    std::string ClassName() const override { return "TTestFont"; }
    int Size() const { return FSize; }
    void SetSize(int value) { FSize = value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }
    TTestStyles Style() const { return FStyle; }
    void SetStyle(TTestStyles value) { FStyle = value; }

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TTestFont", &vcl::TPersistentClass(), nullptr, [](vcl::TClassInfo& c) {
                // The default of 8 has to equal the initial FSize. A property at its default is
                // left out of the stream, so after reading the field simply holds what it was
                // initialised with.
                c.Integer<TTestFont>("Size", &TTestFont::Size, &TTestFont::SetSize, 8);
                c.String<TTestFont>("Name", &TTestFont::Name, &TTestFont::SetName);
                c.Set<TTestFont, TTestStyle>("Style", { "fsBold", "fsItalic", "fsUnderline" },
                    &TTestFont::Style, &TTestFont::SetStyle);
            });
        return info;
    }

private:
    int FSize = 8;
    std::string FName;
    TTestStyles FStyle;
};

class TTestWidget : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    std::string ClassName() const override { return "TTestWidget"; }
    int Count() const { return FCount; }
    void SetCount(int value) { FCount = value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) { FCaption = value; }
    TTestAlign Align() const { return FAlign; }
    void SetAlign(TTestAlign value) { FAlign = value; }
    // Points at the font held by value in the widget, so it is never null and lives as long as the
    // widget. There is no setter; a change is made to this object in place.
    TTestFont* Font() { return &FFont; }
    const vcl::TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const vcl::TNotifyEvent& value) { FOnClick = value; }
    void DefineProperties(vcl::TFiler* filer) override
    {
        vcl::TComponent::DefineProperties(filer);
        filer->DefineBinaryProperty(
            "Data",
            [this](vcl::TStream* stream) {
                // The stream handed in holds the bytes of this property alone, so its size is the
                // size of the data, and the old contents are replaced.
                Data.resize(static_cast<size_t>(stream->Size()));
                stream->ReadBuffer(Data.data(), static_cast<int32_t>(Data.size()));
            },
            [this](vcl::TStream* stream) {
                stream->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
            },
            !Data.empty());
    }

    Bytes Data;

    static const vcl::TClassInfo& Class()
    {
        static const vcl::TClassInfo info(
            "TTestWidget", &vcl::TComponentClass(),
            [](vcl::TComponent* owner) { return new TTestWidget(owner); },
            [](vcl::TClassInfo& c) {
                // The defaults 0, true and, for Align, the ordinal 0 of alNone repeat the initial
                // values of the fields and must change together with them.
                c.Integer<TTestWidget>("Count", &TTestWidget::Count, &TTestWidget::SetCount, 0);
                c.Boolean<TTestWidget>("Enabled", &TTestWidget::Enabled, &TTestWidget::SetEnabled, true);
                c.String<TTestWidget>("Caption", &TTestWidget::Caption, &TTestWidget::SetCaption);
                c.Enumeration<TTestWidget>("Align", { "alNone", "alTop", "alClient" }, &TTestWidget::Align,
                    &TTestWidget::SetAlign, 0);
                c.Object<TTestWidget>("Font", &TTestWidget::Font);
                c.Event<TTestWidget>("OnClick", &TTestWidget::OnClick, &TTestWidget::SetOnClick);
            });
        return info;
    }

private:
    int FCount = 0;
    bool FEnabled = true;
    std::string FCaption;
    TTestAlign FAlign = TTestAlign::alNone;
    TTestFont FFont;
    vcl::TNotifyEvent FOnClick;
};

// Registration goes by the names in the class infos, so TBlobList takes the name TANICursorList
// here.
inline void RegisterTestClasses()
{
    vcl::RegisterClass(TTestForm1::Class());
    vcl::RegisterClass(TBlobList::Class());
    vcl::RegisterClass(TTestFont::Class());
    vcl::RegisterClass(TTestWidget::Class());
}

// The form of the format's worked example: Form1 owning ANICursorList1 with two blobs and
// OnChange bound to the form's ANICursorList1Change.
inline Bytes WorkedExample()
{
    // Adjacent literals are joined before the suffix is applied, so one _hex covers all four
    // lines. The missing space where two lines meet does no harm, since spaces are skipped.
    return "54 50 46 30 06 54 46 6f 72 6d 31 05 46 6f 72 6d 31 00 0e 54 41 4e 49 43 75 72 73 6f 72 4c 69 73"
           "74 0e 41 4e 49 43 75 72 73 6f 72 4c 69 73 74 31 08 4f 6e 43 68 61 6e 67 65 07 14 41 4e 49 43 75"
           "72 73 6f 72 4c 69 73 74 31 43 68 61 6e 67 65 07 43 75 72 73 6f 72 73 01 02 08 03 05 00 09 07 02"
           "68 69 02 0c 52 49 46 46 04 00 00 00 41 43 4f 4e 00 00 00 00"_hex;
}

inline Bytes WriteForm(vcl::TComponent* root)
{
    vcl::TMemoryStream stream;
    vcl::TWriter writer(&stream);
    writer.WriteRootComponent(root);
    return StreamBytes(stream);
}

// The caller owns the returned root. Designing is set on the reader before the read starts, so
// that it holds for the whole tree.
inline std::unique_ptr<vcl::TComponent> ReadForm(const Bytes& bytes, bool designing = false)
{
    vcl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, so without this the reader would find nothing to
    // read.
    stream.SetPosition(0);
    vcl::TReader reader(&stream);
    reader.SetDesigning(designing);
    return std::unique_ptr<vcl::TComponent>(reader.ReadRootComponent());
}

// Works on the stream format alone and creates no components, so it can show a form whose classes
// are not registered.
inline std::string ToText(const Bytes& bytes)
{
    vcl::TMemoryStream in, out;
    in.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    in.SetPosition(0);
    vcl::ObjectBinaryToText(&in, &out);
    return std::string(out.Memory(), out.Memory() + out.Size());
}

// The way back from ToText, from text to binary form bytes.
inline Bytes ToBinary(const std::string& text)
{
    vcl::TMemoryStream in, out;
    in.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    in.SetPosition(0);
    vcl::ObjectTextToBinary(&in, &out);
    return StreamBytes(out);
}

} // namespace anitest
