#pragma once

#include "platform/Classes/TBinaryObjectWriter.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TFiler.h"

#include <memory>

namespace vcl {

// Writes a form: the root, the children its GetChildren passes back, and for each component
// its published properties (base class first, each only when stored and not its default),
// then what its DefineProperties defines. An event is written as the name of the root's
// published method it is bound to, or as the method name a designer kept for it.
class TWriter : public TFiler {
public:
    explicit TWriter(TStream* stream, int32_t bufferSize = 4096);
    ~TWriter() override;
    std::string ClassName() const override { return "TWriter"; }

    // The signature, then the root; the output is flushed to the stream at the end.
    void WriteRootComponent(TComponent* root);
    void WriteComponent(TComponent* component);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
        const TStreamProc& writeData, bool hasData) override;

    // The values that writing routines of defined properties produce.
    void WriteListBegin() { FDriver->BeginList(); }
    void WriteListEnd() { FDriver->EndList(); }
    void WriteInteger(int32_t value) { FDriver->WriteInteger(value); }
    void WriteInteger(int64_t value) { FDriver->WriteInteger(value); }
    void WriteBoolean(bool value) { FDriver->WriteBoolean(value); }
    void WriteString(const std::string& value) { FDriver->WriteString(value); }
    void WriteIdent(const std::string& value) { FDriver->WriteIdent(value); }
    // count raw bytes, with no tag and no length; a count of 0 or less writes nothing.
    void Write(const void* buffer, int32_t count) { FDriver->Write(buffer, count); }
    void FlushBuffer() { FDriver->FlushBuffer(); }
    TBinaryObjectWriter* Driver() const { return FDriver.get(); }

private:
    void WriteProperties(TComponent* component, TPersistent* instance, const std::string& prefix, int depth);
    void WriteProperty(
        TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path);
    void WriteMethod(
        TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path);

    std::unique_ptr<TBinaryObjectWriter> FDriver;
    std::string FPropPath;
};

} // namespace vcl
