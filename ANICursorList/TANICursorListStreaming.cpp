// TANICursorList in the form stream: the defined property "Cursors" and what follows reading.
#include "ANICursorList/TANICursorListStreaming.h"

#include "ANICursorList/TANICursorList.h"
#include "platform/Streaming/TReader.h"
#include "platform/Streaming/TWriter.h"

#include <memory>

namespace ANICursorList {

void TANICursorList::DefineProperties(vcl::TFiler* filer)
{
    vcl::TComponent::DefineProperties(filer);
    filer->DefineProperty(
        "Cursors", [this](vcl::TReader* reader) { ReadData(reader); },
        [this](vcl::TWriter* writer) { WriteData(writer); }, GetCount() > 0);
}

void TANICursorList::ReadData(vcl::TReader* reader)
{
    reader->ReadListBegin();
    while (!reader->EndOfList()) {
        auto cursor = std::make_unique<TANICursor>();
        int32_t size = reader->ReadInteger();
        // The stored length is held against what the stream still has before FData is sized
        // by it, so that a hostile form cannot make us allocate more than its own size.
        reader->CheckAvailable(size);
        cursor->FData->SetSize(size);
        reader->Read(cursor->FData->Memory(), static_cast<int32_t>(cursor->FData->GetSize()));
        cursor->SetFields();
        FCursors->Add(cursor.release());
    }
    reader->ReadListEnd();
}

void TANICursorList::WriteData(vcl::TWriter* writer)
{
    writer->WriteListBegin();
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        vcl::TMemoryStream* data = Cursor(i)->FData;
        auto size = static_cast<int32_t>(data->GetSize());
        writer->WriteInteger(size);
        writer->Write(data->Memory(), static_cast<int32_t>(data->GetSize()));
    }
    writer->WriteListEnd();
}

void TANICursorList::Loaded()
{
    vcl::TComponent::Loaded();
    if (!ComponentState().Contains(vcl::csDesigning))
        RegisterCursors();
}

const vcl::TClassInfo& TANICursorListClass()
{
    static const vcl::TClassInfo info(
        "TANICursorList", &vcl::TComponentClass(),
        [](vcl::TComponent* owner) { return new TANICursorList(owner); },
        [](vcl::TClassInfo& c) {
            c.Event<TANICursorList>("OnChange", &TANICursorList::OnChange, &TANICursorList::SetOnChange);
            c.RawProperty("Cursors");
        });
    return info;
}

} // namespace ANICursorList
