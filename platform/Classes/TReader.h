#pragma once

#include "platform/Classes/TBinaryObjectReader.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TFiler.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vcl {

// Reads a form: the root, the components it owns and their properties, published and
// defined. While the form is read every component is csLoading and csReading; once all of
// it has been read each gets Loaded, in the order they were read. Any failure while one
// property is read becomes EReadError "Error reading <Component>.<Property>: <reason>", and
// a component whose reading failed is freed, so nothing half-read is left.
class TReader : public TFiler {
public:
    explicit TReader(TStream* stream, int32_t bufferSize = 4096);
    ~TReader() override;
    std::string ClassName() const override { return "TReader"; }

    // Reading as a designer does: the components are in design mode (csDesigning), and an
    // event bound to a method that the root does not have keeps the method's name (see
    // TComponent::MethodName) instead of failing.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool value) { FDesigning = value; }

    // Reads the signature and the root. With root null, the root's class is looked up in the
    // class registry and a new root is made (and returned; the caller owns it); otherwise the
    // stream is read into root.
    TComponent* ReadRootComponent(TComponent* root = nullptr);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
        const TStreamProc& writeData, bool hasData) override;

    // The values that reading routines of defined properties take.
    void ReadListBegin();
    void ReadListEnd();
    // Whether the next item is the end of a list; consumes nothing.
    bool EndOfList();
    int32_t ReadInteger();
    int64_t ReadInt64();
    bool ReadBoolean();
    std::string ReadString();
    std::string ReadIdent();
    // Exactly count raw bytes; raises EReadError when fewer remain. A count of 0 or less reads
    // nothing.
    void Read(void* buffer, int32_t count);
    TValueType NextValue();
    void SkipValue();
    // Raises EReadError unless count is 0 or more and that many bytes remain, so that a
    // reading routine can refuse a stored length before it sizes anything by it.
    void CheckAvailable(int64_t count) const { FDriver->CheckAvailable(count); }
    TBinaryObjectReader* Driver() const { return FDriver.get(); }
    // Totals that the reading routines of defined properties keep over the whole read, by
    // name (0 until one adds to it), so that a limit on what values may cost (the pixels that
    // stored files decode to) holds for the form, not for each value alone.
    int64_t& Tally(const std::string& name) { return FTallies[name]; }

private:
    void ReadComponent(TComponent* parent, int depth);
    void ReadProperties(TComponent* component);
    void ReadProperty(TComponent* component);
    void ReadPropValue(
        TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path);
    void ReadMethod(
        TComponent* component, TPersistent* instance, const TPropInfo& property, const std::string& path);
    void CheckValue(TValueType expected);
    void AddLoaded(TComponent* component);
    void Forget(TComponent* component);
    void AssignField(const std::string& name, TComponent* component);
    void ResolveReferences();

    // A reference property waiting for the whole form, since it may name a component read later.
    struct TFixup {
        TComponent* Component;
        TPersistent* Instance;
        const TPropInfo* Property;
        std::string Path;
        std::string Name;
    };
    std::vector<TFixup> FFixups;

    std::unique_ptr<TBinaryObjectReader> FDriver;
    bool FDesigning = false;
    // The components read, in the order they were read, and the same as a set: a form of many
    // components asks whether each is there already.
    std::vector<TComponent*> FLoaded;
    std::unordered_set<const TComponent*> FLoadedSet;
    std::string FPropName;
    bool FPropFound = false;
    std::map<std::string, int64_t> FTallies;
};

} // namespace vcl
