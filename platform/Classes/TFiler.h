#pragma once

#include "platform/Classes/TComponent.h"
#include "platform/Classes/TStream.h"

#include <functional>
#include <string>

namespace vcl {

class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader*)>;
using TWriterProc = std::function<void(TWriter*)>;
using TStreamProc = std::function<void(TStream*)>;

// What readers and writers share: the root being streamed and the definition of properties
// that are not published (a component's DefineProperties names them to the filer).
class TFiler : public TObject {
public:
    std::string ClassName() const override { return "TFiler"; }

    // A property read by readData and written by writeData. A writer writes the name and calls
    // writeData only when hasData is true; a reader calls readData when it meets the name.
    virtual void DefineProperty(
        const std::string& name, const TReaderProc& readData, const TWriterProc& writeData, bool hasData)
        = 0;
    // A property whose value is one block of bytes (vaBinary): the routines see it as a stream.
    virtual void DefineBinaryProperty(
        const std::string& name, const TStreamProc& readData, const TStreamProc& writeData, bool hasData)
        = 0;

    TComponent* Root() const { return FRoot; }

protected:
    TComponent* FRoot = nullptr;
};

} // namespace vcl
