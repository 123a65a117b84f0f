#pragma once

#include "platform/DesignIntf/DesignIntf.h"

namespace anitest {

// A form designer that counts how often it was told of a change.
class TTestDesigner : public vcl::TFormDesigner {
public:
    void Modified() override { ++FModifiedCount; }
    int ModifiedCount() const { return FModifiedCount; }

private:
    int FModifiedCount = 0;
};

} // namespace anitest
