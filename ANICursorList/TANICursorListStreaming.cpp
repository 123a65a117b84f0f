// TANICursorList in the form stream: the defined property "Cursors" and what follows reading.
#include "ANICursorList/TANICursorListStreaming.h"

#include "ANICursorList/TANICursorList.h"
#include "platform/Classes/TReader.h"
#include "platform/Classes/TWriter.h"

#include <limits>
#include <memory>

namespace ANICursorList {

void TANICursorList::DefineProperties(vcl::TFiler* filer)
{
    vcl::TComponent::DefineProperties(filer);
    filer->DefineProperty(
        "Cursors", [this](vcl::TReader* reader) { ReadData(reader); },
        [this](vcl::TWriter* writer) { WriteData(writer); }, GetCount() > 0);
}

// Each cursor is read as Insert reads a file, so that whatever the list accepted reads back
// from the form it was written in, however many cursors the form holds: what a cursor keeps
// until it is drawn is bounded by its own bytes. A stored file that the reader refuses by its
// own checks (which carry no text) is named, with where the reader stopped.
void TANICursorList::ReadData(vcl::TReader* reader)
{
    reader->ReadListBegin();
    while (!reader->EndOfList()) {
        auto cursor = std::make_unique<TANICursor>(FIconPool);
        int32_t size = reader->ReadInteger();
        // The stored length is held against what the stream still has before FData is sized
        // by it, so that a hostile form cannot make us allocate more than its own size.
        reader->CheckAvailable(size);
        cursor->LoadData(size, [&](uint8_t* bytes) { reader->Read(bytes, size); });
        try {
            cursor->SetFields();
        } catch (const vcl::Exception& error) {
            if (!error.Message().empty())
                throw;
            throw vcl::EReadError(vcl::Format("cursor %d, a stored file of %d bytes, is no animated cursor: "
                                              "the reader stops %s",
                GetCount(), size, cursor->ReadStop().c_str()));
        }
        FCursors->Add(cursor.get());
        static_cast<void>(cursor.release()); // the list owns it now
    }
    reader->ReadListEnd();
}

// The form stream holds a cursor's length in 32 bits: a longer file is refused before the
// value is begun, so that no form holds part of the list.
static void CheckStorable(const TANICursor& cursor, int index)
{
    if (cursor.DataSize() > std::numeric_limits<int32_t>::max())
        throw vcl::EWriteError(vcl::Format("Cannot store cursor %d: its file of %lld bytes is longer than "
                                           "the %d bytes a form stream can hold",
            index, static_cast<long long>(cursor.DataSize()), std::numeric_limits<int32_t>::max()));
}

void TANICursorList::WriteData(vcl::TWriter* writer)
{
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        CheckStorable(*Cursor(i), i);
    writer->WriteListBegin();
    for (int i = 0; i < count; ++i) {
        const TANICursor& cursor = *Cursor(i);
        auto size = static_cast<int32_t>(cursor.DataSize());
        writer->WriteInteger(size);
        writer->Write(cursor.DataBytes(), size);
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
