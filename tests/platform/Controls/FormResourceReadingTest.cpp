// Forms built from their module's resource: a description naming an unknown class, property
// or method fails with an error naming it, and a missing resource is named too.
#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Controls/TForm.h"
#include "platform/Packages/Modules.h"
#include "platform/Streaming/ObjectText.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

// A form that is built from a resource named after its class. Its fields record what the reading
// did: the button it was given, the presses it received, and whether the button was there when
// OnCreate ran.
class TSmallForm : public vcl::TForm {
public:
    explicit TSmallForm(vcl::TComponent* owner)
        : vcl::TForm(owner)
    {
        // Called in the constructor's body, when the members below have their initial values; a
        // button set any earlier would be overwritten with null.
        InitInheritedComponent();
    }
    std::string ClassName() const override { return "TSmallForm"; }
    void Pressed(vcl::TObject*) { ++Presses; }
    // OnCreate has to come after the whole description is read, though it is written before the
    // button in it.
    void Created(vcl::TObject*) { CreatedWithButton = Button != nullptr; }
    vcl::TButton* Button = nullptr;
    int Presses = 0;
    bool CreatedWithButton = false;

    static const vcl::TClassInfo& Class()
    {
        // Made once, at the first call. The first function creates an instance for a reader; the
        // second lists the names by which a description can reach the form's field and handlers.
        static const vcl::TClassInfo info(
            "TSmallForm", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TSmallForm(owner); },
            [](vcl::TClassInfo& c) {
                c.Field("Button", &TSmallForm::Button);
                c.Method("Pressed", &TSmallForm::Pressed).Method("Created", &TSmallForm::Created);
            });
        return info;
    }
};

// The text form as this module's resource "TSMALLFORM" while the object lives.
class TTextResource {
public:
    explicit TTextResource(const std::string& text)
    {
        vcl::TMemoryStream input;
        input.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        // Writing leaves the position at the end, so it goes back to the start for the conversion.
        input.SetPosition(0);
        vcl::ObjectTextToBinary(&input, &FBinary);
        FModule.Name = "test";
        // The entry points into FBinary's memory, so the stream must stay alive and unchanged
        // while the module is registered.
        FModule.Resources.push_back({ "TSMALLFORM", FBinary.Memory(), static_cast<size_t>(FBinary.Size()) });
        vcl::RegisterModule(&FModule);
        vcl::RegisterClass(TSmallForm::Class());
    }
    ~TTextResource()
    {
        // Undone in the reverse order of the constructor, and before the members go that the
        // registered module points to.
        vcl::UnRegisterClass(TSmallForm::Class());
        vcl::UnregisterModule(&FModule);
    }

private:
    vcl::TMemoryStream FBinary;
    vcl::TModule FModule;
};

// The inside is placed between the form's own properties and its end, so it must bring its own
// indentation and line ends.
std::string Form(const std::string& inside)
{
    return "object SmallForm: TSmallForm\n  Caption = 'Small'\n  OnCreate = Created\n" + inside + "end\n";
}

TEST(FormResourceReading, MakesTheControlsAsFieldsAndBindsTheirHandlers)
{
    TTextResource resource(
        Form("  object Button: TButton\n    Caption = '&Go'\n    OnClick = Pressed\n  end\n"));
    TSmallForm form(nullptr);
    EXPECT_EQ(form.Caption(), "Small");
    ASSERT_NE(form.Button, nullptr);
    EXPECT_TRUE(form.CreatedWithButton);
    EXPECT_EQ(form.Button->Parent(), &form);
    // The click travels through the handler bound by name from the text, so one press proves the
    // binding.
    form.Button->Click();
    EXPECT_EQ(form.Presses, 1);
}

// Each description has one mistake, and the constructor must throw with the exact message. The
// last case would otherwise build forms within forms without end.
TEST(FormResourceReading, NamesWhatTheDescriptionGotWrong)
{
    struct Case {
        const char* Inside;
        const char* Message;
    };
    const Case cases[] = {
        { "  object Thing: TNoSuchControl\n  end\n", "Class TNoSuchControl not found" },
        { "  object Button: TButton\n    Colour = 3\n  end\n",
            "Error reading Button.Colour: Unknown property: \"Colour\"" },
        { "  object Button: TButton\n    OnClick = NoSuchMethod\n  end\n",
            "Error reading Button.OnClick: Invalid value for property" },
        { "  ActiveControl = Nobody\n", "Error reading SmallForm.ActiveControl: No component named Nobody" },
        { "  object Button: TLabel\n  end\n", "Field Button of TSmallForm cannot hold a TLabel" },
        { "  object Inner: TSmallForm\n  end\n",
            "Resource TSMALLFORM holds a form that is built from resource TSMALLFORM again" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Inside);
        // Made anew for each case and gone at the end of the round, so that only one TSMALLFORM is
        // registered at a time.
        TTextResource resource(Form(c.Inside));
        try {
            TSmallForm form(nullptr);
            ADD_FAILURE() << "the form was read";
        } catch (const vcl::Exception& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

TEST(FormResourceReading, AFormWithoutItsResourceSaysWhichIsMissing)
{
    // The class is known and only the resource is absent, so the error can only be about the
    // resource.
    vcl::RegisterClass(TSmallForm::Class());
    try {
        TSmallForm form(nullptr);
        ADD_FAILURE() << "the form was made";
    } catch (const vcl::EResNotFound& error) {
        EXPECT_EQ(error.Message(), "Resource TSMALLFORM not found");
    }
    vcl::UnRegisterClass(TSmallForm::Class());
}

TEST(Modules, TheModuleRegisteredLastIsSearchedFirst)
{
    // Two separate arrays, so that the address of the data found tells which module it came from.
    static const uint8_t one[] = { 1 }, two[] = { 2 };
    vcl::TModule first { "first", { { "SHARED", one, 1 }, { "ONLY", one, 1 } } };
    vcl::TModule second { "second", { { "shared", two, 1 } } };
    vcl::RegisterModule(&first);
    vcl::RegisterModule(&second);
    EXPECT_EQ(vcl::FindResource("Shared")->Data, two);
    // The second module has no such name, so the search goes on to the first.
    EXPECT_EQ(vcl::FindResource("only")->Data, one);
    vcl::UnregisterModule(&second);
    EXPECT_EQ(vcl::FindResource("SHARED")->Data, one);
    vcl::UnregisterModule(&first);
    EXPECT_EQ(vcl::FindResource("SHARED"), nullptr);
    // FindResource answers null for a missing name, whereas the stream throws.
    EXPECT_THROW(vcl::TResourceStream("SHARED"), vcl::EResNotFound);
}

} // namespace
