/*
 * Moves binary form streams between files and component trees, holding the whole stream in memory
 * either way. RegisterFormClasses must run before a form is read, because the reader finds classes
 * by their registered names. When reading fails, the message boxes shown meanwhile become part of
 * the error text.
 */
#include "tools/anicursor/FormFiles.h"

#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"
#include "platform/Controls/TForm.h"
#include "platform/Streaming.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/OutputFile.h"

namespace anicursor {

void RegisterFormClasses()
{
    UseHeadlessBackend();
    vcl::RegisterClass(vcl::TForm1Class());
    vcl::RegisterClass(ANICursorList::TANICursorListClass());
}

std::unique_ptr<vcl::TMemoryStream> LoadFile(const std::string& fileName)
{
    auto stream = std::make_unique<vcl::TMemoryStream>();
    stream->LoadFromFile(fileName);
    return stream;
}

void SaveFile(const std::string& fileName, vcl::TMemoryStream& bytes)
{
    WriteOutputFile(fileName, [&](vcl::TStream& out) { bytes.SaveToStream(&out); });
}

std::string FormFileError(const std::string& fileName, const std::exception& error)
{
    std::string message = fileName + ": " + error.what();
    std::string shown = TakeMessageBoxes();
    if (shown.empty())
        return message;
    // "Error reading ANICursorList1.Cursors: " ends where its cause goes.
    bool causeFollows = message.size() >= 2 && message.compare(message.size() - 2, 2, ": ") == 0;
    // With the message "a.dfm: bad form" and a box saying "no frames", the result is "a.dfm: bad
    // form: no frames".
    return message + (causeFollows ? "" : ": ") + shown;
}

std::unique_ptr<vcl::TComponent> ReadFormFile(const std::string& fileName)
{
    try {
        auto stream = LoadFile(fileName);
        vcl::TReader reader(stream.get());
        reader.SetDesigning(true);
        return std::unique_ptr<vcl::TComponent>(reader.ReadRootComponent());
    } catch (const vcl::Exception& error) {
        // Whatever vcl::Exception was caught, callers see an EReadError.
        throw vcl::EReadError(FormFileError(fileName, error));
    }
}

void WriteFormFile(const std::string& fileName, vcl::TComponent* root)
{
    vcl::TMemoryStream bytes;
    {
        // The writer's scope closes before the save, since a TWriter can hold buffered output
        // until it is destroyed.
        vcl::TWriter writer(&bytes);
        writer.WriteRootComponent(root);
    }
    SaveFile(fileName, bytes);
}

} // namespace anicursor
