// TForm registers itself where it is defined, before any code of the program runs.
#include "platform/Classes/TClassInfo.h"
#include "platform/Controls/TForm.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TForm, IsInTheClassListFromTheStart)
{
    ASSERT_EQ(vcl::GetClass("TForm"), &vcl::TFormClass());
    EXPECT_EQ(vcl::GetClass("tform"), &vcl::TFormClass());
    std::unique_ptr<vcl::TComponent> form(vcl::FindClass("TForm").Create(nullptr));
    EXPECT_EQ(form->ClassName(), "TForm");
}

} // namespace
