// The filer: components, published and defined properties, events by name, and how reading
// fails.
#include "tests/support/StreamingFixtures.h"

#include <gtest/gtest.h>

using namespace anitest;
using namespace vcl;

namespace {

class Filer : public testing::Test {
protected:
    // Runs before each test; registering the same class info again is harmless, as the last test
    // of the fixture shows.
    void SetUp() override { RegisterTestClasses(); }

    // Form1 owning ANICursorList1 with the two blobs of the worked example.
    std::unique_ptr<TTestForm1> ExampleForm(bool bindOnChange = true)
    {
        // The form owns the list made below, so the caller has just the form to free. Without the
        // event binding the result differs from the worked example by the OnChange entry alone.
        auto form = std::make_unique<TTestForm1>(nullptr);
        form->SetName("Form1");
        auto* list = new TBlobList(form.get());
        list->SetName("ANICursorList1");
        list->Blobs = { "03 05 00 09 07 02 68 69"_hex, "52 49 46 46 04 00 00 00 41 43 4f 4e"_hex };
        if (bindOnChange)
            list->SetOnChange(TNotifyEvent::Bind(form.get(), &TTestForm1::ANICursorList1Change));
        return form;
    }

    // Gives the message of a failed read, or "no error", so that outcomes compare as plain
    // strings. Errors outside the EFilerError family pass through and fail the test.
    static std::string ReadError(const Bytes& bytes, bool designing = false)
    {
        try {
            ReadForm(bytes, designing);
        } catch (const EFilerError& error) {
            return error.Message();
        }
        return "no error";
    }
};

TEST_F(Filer, WritesTheWorkedExampleByteForByte)
{
    EXPECT_EQ(WriteForm(ExampleForm().get()), WorkedExample());
    // The event accounts for 31 of the example's 116 bytes: 9 for "OnChange" with its length, 1
    // for the tag 07 and 21 for "ANICursorList1Change" with its length. 116 - 31 leaves 85.
    EXPECT_EQ(WriteForm(ExampleForm(false).get()).size(), 85u);
}

TEST_F(Filer, AnEmptyListWritesNoCursors)
{
    auto form = ExampleForm(false);
    static_cast<TBlobList*>(form->Components(0))->Blobs.clear();
    // No Cursors entry appears at all. The three closing zeros end the list's properties, the
    // list's children and the form's children.
    EXPECT_EQ(WriteForm(form.get()),
        Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), "00"_hex, Str("TANICursorList"),
            Str("ANICursorList1"), "00 00 00"_hex }));
}

TEST_F(Filer, ReadsTheWorkedExampleIntoNewComponents)
{
    auto root = ReadForm(WorkedExample());
    auto* form = dynamic_cast<TTestForm1*>(root.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Name(), "Form1");
    ASSERT_EQ(form->ComponentCount(), 1);
    auto* list = dynamic_cast<TBlobList*>(form->Components(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Name(), "ANICursorList1");
    EXPECT_EQ(list->Blobs,
        (std::vector<Bytes> { "03 05 00 09 07 02 68 69"_hex, "52 49 46 46 04 00 00 00 41 43 4f 4e"_hex }));
    // Calls the event to prove that the name in the stream was bound to the method of the new
    // form: the handler records its sender in Changes.
    list->OnChange()(list);
    EXPECT_EQ(form->Changes, std::vector<TObject*> { list });
    EXPECT_EQ(WriteForm(form), WorkedExample());
}

TEST_F(Filer, ComponentsAreLoadingWhileReadAndLoadedOnceAfterwards)
{
    auto root = ReadForm(WorkedExample());
    auto* list = static_cast<TBlobList*>(root->Components(0));
    EXPECT_TRUE(list->StateWhileReading.Contains(csLoading));
    EXPECT_TRUE(list->StateWhileReading.Contains(csReading));
    // Loaded runs once, after reading has ended but with csLoading still set; the flag is cleared
    // afterwards. Code in a Loaded override can therefore count on csLoading and on the absence of
    // csReading.
    ASSERT_EQ(list->LoadedCalls.size(), 1u);
    EXPECT_TRUE(list->LoadedCalls[0].Contains(csLoading));
    EXPECT_FALSE(list->LoadedCalls[0].Contains(csReading));
    EXPECT_FALSE(list->ComponentState().Contains(csLoading));
    EXPECT_FALSE(list->ComponentState().Contains(csDesigning));
    EXPECT_FALSE(root->ComponentState().Contains(csLoading));
}

TEST_F(Filer, ADesignerReadsInDesignMode)
{
    auto root = ReadForm(WorkedExample(), true);
    EXPECT_TRUE(root->ComponentState().Contains(csDesigning));
    // The design flag has to be there before the properties are read, not added at the end.
    EXPECT_TRUE(static_cast<TBlobList*>(root->Components(0))->StateWhileReading.Contains(csDesigning));
}

TEST_F(Filer, ReadsIntoAGivenRoot)
{
    TTestForm1 form(nullptr);
    TMemoryStream stream;
    // Two bytes that do not belong to the form follow it, so a reader that ran on to the end of
    // the stream would be noticed.
    Bytes bytes = Cat({ WorkedExample(), "ee ee"_hex });
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    {
        // The block destroys the reader before the stream's position is checked.
        TReader reader(&stream);
        EXPECT_EQ(reader.ReadRootComponent(&form), &form);
    }
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(stream.Position(), 116) << "the stream is left after the root's final byte";
}

TEST_F(Filer, AnEventBoundToAMissingMethodKeepsItsNameForADesigner)
{
    Bytes bytes = WorkedExample();
    // Offset 0x4E is 78. The signature, the form's entry and the list's class and name fill 48
    // bytes, "OnChange" with its length 9, the tag and the length byte 2, so the method name
    // covers 59 to 78 and its last letter is replaced.
    Bytes renamed = bytes;
    // "ANICursorList1Change" becomes "ANICursorList1Chang3", a method the form does not have.
    renamed[0x4E] = '3';
    EXPECT_EQ(ReadError(renamed), "Error reading ANICursorList1.OnChange: Invalid value for property");

    // In design mode the event stays unbound and the name is kept beside it, so saving the form
    // again does not lose the link.
    auto root = ReadForm(renamed, true);
    auto* list = static_cast<TBlobList*>(root->Components(0));
    EXPECT_FALSE(list->OnChange().Assigned());
    EXPECT_EQ(list->MethodName("OnChange"), "ANICursorList1Chang3");
    EXPECT_EQ(WriteForm(root.get()), renamed);
}

TEST_F(Filer, EventsBindOnlyToMethodsOfTheirSignature)
{
    Bytes bytes = Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), "00"_hex, Str("TANICursorList"),
        Str("L"), Str("OnChange"), "07"_hex, Str("WrongSignature"), "00 00 00"_hex });
    EXPECT_EQ(ReadError(bytes), "Error reading L.OnChange: Invalid value for property");
    // Design mode does not help here, unlike with a missing method: the error is the same with and
    // without it.
    EXPECT_EQ(ReadError(bytes, true), "Error reading L.OnChange: Invalid value for property");
}

TEST_F(Filer, AnEventNotPublishedByTheRootIsNotWritten)
{
    auto form = ExampleForm(false);
    TTestForm1 other(nullptr);
    auto* list = static_cast<TBlobList*>(form->Components(0));
    // Same method, other object. A stream can name methods of its root alone, so this binding is
    // left out and the size is the 85 of a form without the event.
    list->SetOnChange(TNotifyEvent::Bind(&other, &TTestForm1::ANICursorList1Change));
    EXPECT_EQ(WriteForm(form.get()).size(), 85u);
    // A method of the root itself is written by name and has to come back bound to the new root,
    // not to the old form.
    list->SetOnChange(TNotifyEvent::Bind(form.get(), &TTestForm1::ButtonClick));
    Bytes bytes = WriteForm(form.get());
    auto root = ReadForm(bytes);
    auto* read = static_cast<TBlobList*>(root->Components(0));
    EXPECT_TRUE(read->OnChange()
        == TNotifyEvent::Bind(static_cast<TTestForm1*>(root.get()), &TTestForm1::ButtonClick));
}

TEST_F(Filer, PublishedPropertiesOfEveryKindRoundTrip)
{
    TTestForm1 form(nullptr);
    form.SetName("Form1");
    auto* widget = new TTestWidget(&form);
    widget->SetName("W");
    // -300 is 0xFED4 in 16 bits, hence 03 d4 fe in the expected bytes.
    widget->SetCount(-300);
    widget->SetEnabled(false);
    // 300 characters force the long string form, 0c with the length 2c 01 00 00.
    widget->SetCaption(std::string(300, 'c'));
    widget->SetAlign(TTestAlign::alClient);
    widget->Font()->SetSize(10);
    widget->Font()->SetName("Tahoma");
    widget->Font()->SetStyle({ TTestStyle::fsBold, TTestStyle::fsUnderline });
    widget->SetOnClick(TNotifyEvent::Bind(&form, &TTestForm1::ButtonClick));
    widget->SetTag(7);
    // The top of -2 is written as the unsigned 16-bit value 65534. That exceeds 32767, so it takes
    // the 32-bit tag, 04 fe ff 00 00, and it has to come back as -2.
    widget->SetDesignPosition(16, -2);
    widget->Data = "de ad be ef"_hex;
    Bytes bytes = WriteForm(&form);

    // The expected order is part of the format: Tag comes first, then the widget's own properties,
    // with those of the font under dotted names. The defined ones, Left, Top and Data, follow at
    // the end. The last two zeros close the properties and the children.
    Bytes widgetPart = Cat({ Str("TTestWidget"), Str("W"), Str("Tag"), "02 07"_hex, Str("Count"),
        "03 d4 fe"_hex, Str("Enabled"), "08"_hex, Str("Caption"), "0c 2c 01 00 00"_hex, Bytes(300, 'c'),
        Str("Align"), "07"_hex, Str("alClient"), Str("Font.Size"), "02 0a"_hex, Str("Font.Name"), "06"_hex,
        Str("Tahoma"), Str("Font.Style"), "0b"_hex, Str("fsBold"), Str("fsUnderline"), "00"_hex,
        Str("OnClick"), "07"_hex, Str("ButtonClick"), Str("Left"), "02 10"_hex, Str("Top"),
        "04 fe ff 00 00"_hex, Str("Data"), "0a 04 00 00 00 de ad be ef 00 00"_hex });
    EXPECT_EQ(bytes, Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), "00"_hex, widgetPart, "00"_hex }));

    auto root = ReadForm(bytes);
    auto* read = dynamic_cast<TTestWidget*>(root->FindComponent("W"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Count(), -300);
    EXPECT_FALSE(read->Enabled());
    EXPECT_EQ(read->Caption(), std::string(300, 'c'));
    EXPECT_EQ(read->Align(), TTestAlign::alClient);
    EXPECT_EQ(read->Font()->Size(), 10);
    EXPECT_EQ(read->Font()->Name(), "Tahoma");
    EXPECT_TRUE(read->Font()->Style() == TTestStyles({ TTestStyle::fsBold, TTestStyle::fsUnderline }));
    EXPECT_EQ(read->Tag(), 7);
    EXPECT_EQ(read->DesignLeft(), 16);
    EXPECT_EQ(read->DesignTop(), -2);
    EXPECT_EQ(read->Data, "de ad be ef"_hex);
    // Writing the copy again catches a value that was read wrongly but is not compared above.
    EXPECT_EQ(WriteForm(root.get()), bytes);
}

class TWideCounter : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TWideCounter"; }
    int64_t Total() const { return FTotal; }
    void SetTotal(int64_t value) { FTotal = value; }
    int64_t FTotal = 0;

    static const TClassInfo& Class()
    {
        // The third argument makes new instances for the reader, the fourth lists the published
        // properties. The object is static because the class registry refers to classes by this
        // one info.
        static const TClassInfo info(
            "TWideCounter", &TComponentClass(), [](TComponent* owner) { return new TWideCounter(owner); },
            [](TClassInfo& c) {
                c.Int64<TWideCounter>("Total", &TWideCounter::Total, &TWideCounter::SetTotal);
            });
        return info;
    }
};

TEST_F(Filer, Int64PropertiesTakeTheSmallestEncodingToo)
{
    RegisterClass(TWideCounter::Class());
    // 5 fits a byte in spite of the 64-bit property. 5000000000 is 0x12A05F200, beyond 32 bits, so
    // it takes tag 13 with its lowest byte first.
    const std::pair<int64_t, Bytes> cases[] = {
        { 5, "02 05"_hex },
        { 5000000000, "13 00 f2 05 2a 01 00 00 00"_hex },
        { -(int64_t { 1 } << 40), "13 00 00 00 00 00 ff ff ff"_hex },
    };
    for (const auto& [total, encoded] : cases) {
        SCOPED_TRACE(total);
        TTestForm1 form(nullptr);
        auto* counter = new TWideCounter(&form);
        counter->SetName("C");
        counter->SetTotal(total);
        Bytes bytes = WriteForm(&form);
        // The form was given no name, which is written as an empty string and not left out.
        EXPECT_EQ(bytes,
            Cat({ "54 50 46 30"_hex, Str("TForm1"), Str(""), "00"_hex, Str("TWideCounter"), Str("C"),
                Str("Total"), encoded, "00 00 00"_hex }));
        auto root = ReadForm(bytes);
        EXPECT_EQ(static_cast<TWideCounter*>(root->FindComponent("C"))->Total(), total);
    }
}

class TSwatch : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TSwatch"; }
    int Color() const { return FColor; }
    void SetColor(int value) { FColor = value; }
    // Has to equal the default given in Class below. A property at its default is not written, so
    // on reading the component keeps what it was constructed with.
    int FColor = 0x0F;

    static const TClassInfo& Class()
    {
        static const TClassInfo info(
            "TSwatch", &TComponentClass(), [](TComponent* owner) { return new TSwatch(owner); },
            [](TClassInfo& c) {
                // The last argument is the default; Idents pairs names with numbers for both
                // writing and reading.
                c.Integer<TSwatch>("Color", &TSwatch::Color, &TSwatch::SetColor, 0x0F)
                    .Idents({ { "clBtnFace", 0x0F }, { "clRed", 0xFF } });
            });
        return info;
    }
};

TEST_F(Filer, IntegersWithANameAreStreamedByName)
{
    RegisterClass(TSwatch::Class());
    // 0xFF has a name and is written as an identifier. 0x100 has none and falls back to the
    // ordinary integer form, 03 00 01.
    const std::pair<int, Bytes> cases[] = {
        { 0xFF, Cat({ "07"_hex, Str("clRed") }) },
        { 0x100, "03 00 01"_hex },
    };
    for (const auto& [color, encoded] : cases) {
        SCOPED_TRACE(color);
        TTestForm1 form(nullptr);
        (new TSwatch(&form))->SetColor(color);
        Bytes bytes = WriteForm(&form);
        EXPECT_EQ(bytes,
            Cat({ "54 50 46 30"_hex, Str("TForm1"), Str(""), "00"_hex, Str("TSwatch"), Str(""), Str("Color"),
                encoded, "00 00 00"_hex }));
        auto root = ReadForm(bytes);
        EXPECT_EQ(static_cast<TSwatch*>(root->Components(0))->Color(), color);
    }
    // An identifier outside the table is an error when read, not a silent 0.
    Bytes unknown = Cat({ "54 50 46 30"_hex, Str("TForm1"), Str(""), "00"_hex, Str("TSwatch"), Str("S"),
        Str("Color"), "07"_hex, Str("clPlaid"), "00 00 00"_hex });
    EXPECT_EQ(ReadError(unknown), "Error reading S.Color: Invalid value for property");
}

class TTestPanel : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::string ClassName() const override { return "TTestPanel"; }
    static const TClassInfo& Class()
    {
        static const TClassInfo info(
            "TTestPanel", &TComponentClass(), [](TComponent* owner) { return new TTestPanel(owner); });
        return info;
    }
};

class TTestLabel : public TControl {
public:
    using TControl::TControl;
    std::string ClassName() const override { return "TTestLabel"; }
    static const TClassInfo& Class()
    {
        static const TClassInfo info(
            "TTestLabel", &TComponentClass(), [](TComponent* owner) { return new TTestLabel(owner); });
        return info;
    }
};

TEST_F(Filer, ControlsAreWrittenUnderTheirParentsAndComponentsUnderTheForm)
{
    RegisterClass(TTestPanel::Class());
    RegisterClass(TTestLabel::Class());
    TTestForm1 form(nullptr);
    // Made before the panel, yet expected after it in the stream: the controls come first, then
    // the components that have no parent.
    auto* list = new TBlobList(&form);
    list->SetName("List");
    auto* panel = new TTestPanel(&form);
    panel->SetName("Panel");
    panel->SetParent(&form);
    auto* label = new TTestLabel(&form);
    label->SetName("Label");
    // Owner and parent differ here. The form owns the label, but its parent is the panel, and the
    // parent decides where it is nested.
    label->SetParent(panel);
    Bytes bytes = WriteForm(&form);
    // The single zero after "Panel" ends the panel's properties, so what follows is its child. The
    // three zeros after "Label" end the label's properties, its children and the panel's children,
    // which returns to the level of the form.
    EXPECT_EQ(bytes,
        Cat({ "54 50 46 30"_hex, Str("TForm1"), Str(""), "00"_hex, Str("TTestPanel"), Str("Panel"), "00"_hex,
            Str("TTestLabel"), Str("Label"), "00 00 00"_hex, Str("TANICursorList"), Str("List"),
            "00 00 00"_hex }));

    auto root = ReadForm(bytes);
    // Nesting in the stream does not change ownership: the form owns all three again.
    ASSERT_EQ(root->ComponentCount(), 3);
    auto* readPanel = dynamic_cast<TTestPanel*>(root->FindComponent("Panel"));
    auto* readLabel = dynamic_cast<TTestLabel*>(root->FindComponent("Label"));
    ASSERT_NE(readPanel, nullptr);
    ASSERT_NE(readLabel, nullptr);
    EXPECT_EQ(readPanel->Parent(), root.get());
    EXPECT_EQ(readLabel->Parent(), readPanel);
    EXPECT_EQ(readLabel->Owner(), root.get());
    EXPECT_EQ(WriteForm(root.get()), bytes);

    // A panel that fails takes the controls on it along; nothing read under it is left behind.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        TTestForm1 into(nullptr);
        TMemoryStream stream;
        // Stores just the first size bytes, so the loop cuts the form at each possible place, from
        // nothing up to one byte short.
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(size));
        stream.SetPosition(0);
        TReader reader(&stream);
        EXPECT_THROW(reader.ReadRootComponent(&into), EReadError);
        // Whatever stays in the root after a failure must have finished loading.
        for (int i = 0; i < into.ComponentCount(); ++i)
            EXPECT_FALSE(into.Components(i)->ComponentState().Contains(csLoading));
    }
}

TEST_F(Filer, DefaultsAreNotWritten)
{
    TTestForm1 form(nullptr);
    auto* widget = new TTestWidget(&form);
    widget->SetName("W");
    EXPECT_EQ(WriteForm(&form),
        Cat({ "54 50 46 30"_hex, Str("TForm1"), Str(""), "00"_hex, Str("TTestWidget"), Str("W"),
            "00 00 00"_hex }));
}

struct ReadFailure {
    const char* Name;
    // The bytes have to close the property list themselves unless the case is about a missing end;
    // the test adds two more zeros for the list's children and the form's.
    Bytes Properties; // of ANICursorList1, up to its end of properties
    const char* Message;
};

// A cursor's length is stored as a tagged integer, so the huge and negative cases use tag 04: ff
// ff ff 7f is 2147483647 and fe ff ff ff is -2. For "Tag.Size" the location shows the full path,
// while the message names "Tag", the part that could not be followed.
TEST_F(Filer, FailuresNameTheComponentAndTheProperty)
{
    const ReadFailure cases[] = {
        { "huge stored length", Cat({ Str("Cursors"), "01 04 ff ff ff 7f 00 00"_hex }),
            "Error reading ANICursorList1.Cursors: Stream read error: 2147483647 bytes wanted" },
        { "negative stored length", Cat({ Str("Cursors"), "01 04 fe ff ff ff 00 00"_hex }),
            "Error reading ANICursorList1.Cursors: Invalid length -2" },
        { "a string where the length belongs", Cat({ Str("Cursors"), "01 06 01 41 00 00"_hex }),
            "Error reading ANICursorList1.Cursors: Invalid value for property" },
        { "no list", Cat({ Str("Cursors"), "02 01 00"_hex }),
            "Error reading ANICursorList1.Cursors: Invalid value for property" },
        { "unknown property", Cat({ Str("Bogus"), "02 01 00"_hex }),
            "Error reading ANICursorList1.Bogus: Unknown property: \"Bogus\"" },
        { "path through a non-object", Cat({ Str("Tag.Size"), "02 01 00"_hex }),
            "Error reading ANICursorList1.Tag.Size: Unknown property: \"Tag\"" },
        { "integer of the wrong tag", Cat({ Str("Tag"), "09 00"_hex }),
            "Error reading ANICursorList1.Tag: Invalid value for property" },
        { "list ends with the stream", Cat({ Str("Cursors"), "01 02 05 41 42"_hex }),
            "Error reading ANICursorList1.Cursors: Stream read error: 5 bytes wanted, 4 left" },
    };
    for (const ReadFailure& c : cases) {
        SCOPED_TRACE(c.Name);
        // The two zeros added here count as data too: in the last case 41 42 00 00 remain, which
        // is the "4 left" in its message.
        Bytes bytes = Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), "00"_hex, Str("TANICursorList"),
            Str("ANICursorList1"), c.Properties, "00 00"_hex });
        std::string message = ReadError(bytes);
        // Compares the beginning of the message alone, as its tail may give further detail such as
        // the bytes left.
        EXPECT_EQ(message.substr(0, std::strlen(c.Message)), c.Message) << message;
    }
}

TEST_F(Filer, FailuresOutsideAPropertyAreNotWrapped)
{
    EXPECT_EQ(
        ReadError(Cat({ "54 50 46 30"_hex, Str("TNope"), Str("X"), "00 00"_hex })), "Class TNope not found");
    EXPECT_EQ(ReadError(Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("F"), "00"_hex, Str("TNope"), Str("X"),
                  "00 00 00"_hex })),
        "Class TNope not found");
    // Prefix f1 marks an inherited component, which has to exist in the root already. Nothing
    // called A does, so the read fails.
    EXPECT_EQ(ReadError(Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("F"), "00"_hex, "f1"_hex,
                  Str("TANICursorList"), Str("A"), "00 00 00"_hex })),
        "Ancestor class for \"A\" not found.");
    EXPECT_EQ(ReadError("54 50 46 31"_hex), "Invalid stream format: the signature \"TPF0\" is missing");
}

TEST_F(Filer, AComponentWhoseReadingFailedIsNotLeftInTheRoot)
{
    TTestForm1 form(nullptr);
    // "Good" is complete. "Bad" breaks off inside its first cursor, which claims 9 bytes with none
    // left.
    Bytes bytes = Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), "00"_hex, Str("TTestWidget"),
        Str("Good"), "00 00"_hex, Str("TANICursorList"), Str("Bad"), Str("Cursors"), "01 02 09"_hex });
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    TReader reader(&stream);
    EXPECT_THROW(reader.ReadRootComponent(&form), EReadError);
    // The failed component is removed, the finished one stays, and the loading and reading flags
    // are cleared although the read ended in an error. The form itself belongs to the caller and
    // is not freed.
    ASSERT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Components(0)->Name(), "Good");
    EXPECT_FALSE(form.Components(0)->ComponentState().Contains(csLoading));
    EXPECT_FALSE(form.ComponentState().Contains(csReading));
}

// An entry for an inherited component reads into the one already there, which is loaded once,
// in the order it was first read, however often the form names it.
TEST_F(Filer, AComponentReadAgainAsInheritedIsLoadedOnce)
{
    Bytes bytes = Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("Form1"), "00"_hex, Str("TANICursorList"),
        Str("A"), "00 00"_hex, Str("TANICursorList"), Str("B"), "00 00"_hex });
    // Each entry holds one cursor of a single byte, 01 02 01 78, followed by three zeros that end
    // the list, the properties and the children.
    for (int i = 0; i < 3; ++i)
        bytes = Cat(
            { bytes, "f1"_hex, Str("TANICursorList"), Str("A"), Str("Cursors"), "01 02 01 78 00 00 00"_hex });
    auto root = ReadForm(Cat({ bytes, "00"_hex }));
    ASSERT_EQ(root->ComponentCount(), 2);
    auto* a = static_cast<TBlobList*>(root->Components(0));
    auto* b = static_cast<TBlobList*>(root->Components(1));
    // The cursors add up over the three entries, which shows that they all reached the same
    // component and did not replace one another.
    EXPECT_EQ(a->Blobs, (std::vector<Bytes>(3, Bytes { 'x' })));
    EXPECT_EQ(a->LoadedCalls.size(), 1u);
    EXPECT_EQ(b->LoadedCalls.size(), 1u);
}

TEST_F(Filer, EveryTruncationOfAFormIsAReadError)
{
    Bytes whole = WorkedExample();
    // Starts with an empty stream and ends one byte short of the whole. Even the last case, which
    // lacks just the zero that ends the form's children, has to raise.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW(
            ReadForm(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))), EReadError);
    }
}

TEST_F(Filer, DeepNestingOfComponentsIsRefused)
{
    Bytes bytes = Cat({ "54 50 46 30"_hex, Str("TForm1"), Str("F"), "00"_hex });
    // Each round opens a component and ends its properties but not its children, so the next one
    // becomes its child. Nothing is ever closed: the depth limit has to strike before the data
    // runs out, or the message would be that of a short stream.
    for (int i = 0; i < 300; ++i)
        bytes = Cat({ bytes, Str("TComponent"), Str(""), "00"_hex });
    EXPECT_NE(ReadError(bytes).find("too deep"), std::string::npos);
}

TEST_F(Filer, RegisteringAnotherClassOfAKnownNameFails)
{
    // Shares a name with the registered form class but is another object. Registration goes by
    // identity, so the genuine info may be registered again while this one is refused.
    static const TClassInfo impostor("TForm1", &TFormClass());
    EXPECT_THROW(RegisterClass(impostor), EFilerError);
    EXPECT_NO_THROW(RegisterClass(TTestForm1::Class()));
    // Names are looked up without regard to case, and the result is the registered object itself,
    // not a copy.
    EXPECT_EQ(&FindClass("tform1"), &TTestForm1::Class());
    EXPECT_THROW(FindClass("TNope"), EClassNotFound);
}

} // namespace
