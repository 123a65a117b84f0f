// Binary form streams read into components, as a designer reads them, and written back.
#include "ANICursorList/TANICursorListStreaming.h"
#include "fuzz/FuzzOutcome.h"
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/headless/HeadlessWidgetset.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

class TFuzzForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    std::string ClassName() const override { return "TForm1"; }
    void ANICursorList1Change(vcl::TObject*) { }
};

void RegisterClasses()
{
    static const vcl::TClassInfo form(
        "TForm1", &vcl::TFormClass(), [](vcl::TComponent* owner) { return new TFuzzForm(owner); },
        [](vcl::TClassInfo& c) {
            c.Method<TFuzzForm>("ANICursorList1Change", &TFuzzForm::ANICursorList1Change);
        });
    vcl::RegisterClass(form);
    vcl::RegisterClass(ANICursorList::TANICursorListClass());
}

} // namespace

// The entry runs on the headless backend, which records the message boxes of refusals.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterClasses(), true);
    (void)registered;
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return fuzz::Refused();
    vcl::Headless()->ClearMessageBoxes();
    vcl::TMemoryStream input;
    input.WriteBuffer(data, static_cast<int32_t>(size));
    input.SetPosition(0);
    std::unique_ptr<vcl::TComponent> root;
    try {
        vcl::TReader reader(&input);
        reader.SetDesigning(true);
        root.reset(reader.ReadRootComponent());
    } catch (const vcl::Exception&) {
        return fuzz::Refused();
    }
    // What was read must write back; writing raises nothing for a form that read.
    vcl::TMemoryStream output;
    vcl::TWriter writer(&output);
    writer.WriteRootComponent(root.get());
    return fuzz::Accepted();
}
