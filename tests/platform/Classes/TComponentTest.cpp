// TComponent: ownership, the order in which owned components are freed, names and the design flag.
#include "platform/Classes/TComponent.h"

#include "platform/Classes/SysUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;

namespace {
struct Probe : TComponent {
    Probe(TComponent* owner, std::vector<std::string>* log, std::string name)
        : TComponent(owner)
        , Log(log)
        , Label(std::move(name))
    {
    }
    ~Probe() override { Log->push_back(Label); }
    void Handler(TObject*) { }
    std::vector<std::string>* Log;
    std::string Label;
};
} // namespace

TEST(TComponent, AnOwnerFreesWhatItOwnsAndPassesTheDesignFlagOn)
{
    std::vector<std::string> log;
    auto* root = new TComponent(nullptr);
    auto* a = new Probe(root, &log, "a");
    new Probe(root, &log, "b");
    new Probe(a, &log, "a.child");
    root->SetDesigning(true);
    EXPECT_TRUE(a->Components(0)->ComponentState().Contains(csDesigning));
    a->SetName("ANICursorList1");
    EXPECT_EQ(root->FindComponent("anicursorlist1"), a);
    EXPECT_THROW(root->Components(2), EListError);
    delete root;
    // Owned components go last made first; each logs before its own children are freed.
    EXPECT_EQ(log, (std::vector<std::string> { "b", "a", "a.child" }));
}
