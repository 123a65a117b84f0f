#pragma once

#include "ANICursorList/TANICursorList.h"
#include "builders/AniBuilder.h"
#include "platform/Controls/TScreen.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestPlatform.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace anitest {

// Counts the OnChange calls of a list and notes, for each, how many registrations had
// finished by then.
class ChangeRecorder : public vcl::TObject {
public:
    void Changed(vcl::TObject* sender)
    {
        Senders.push_back(sender);
        RegistrationsSeen.push_back(Registrations());
        if (Action)
            Action();
    }
    vcl::TNotifyEvent Handler() { return vcl::TNotifyEvent::Bind(this, &ChangeRecorder::Changed); }

    // Each registration shows the hourglass once.
    static int Registrations()
    {
        std::vector<int> shown = ShownCursorNumbers();
        return static_cast<int>(std::count(shown.begin(), shown.end(), vcl::crHourGlass));
    }

    std::vector<vcl::TObject*> Senders;
    std::vector<int> RegistrationsSeen;
    std::function<void()> Action;
};

// A list outside any form, cursor files in a directory of the test's own, and the platform's
// temporary files going to another such directory.
class CursorListTest : public testing::Test {
public:
    void SetUp() override
    {
        Temp.UseAsTmpDir();
        List = std::make_unique<ANICursorList::TANICursorList>(nullptr);
        List->SetOnChange(Recorder.Handler());
    }

    // A cursor file titled title, with steps steps of one frame each; the frame's colour tells
    // the files apart.
    std::string WriteCursor(const std::string& name, const std::string& title, int steps = 2, int flags = 1)
    {
        Ani ani;
        ani.Info(title, "by " + title).Anih(steps, 6, steps, flags).List("fram");
        for (int i = 0; i < steps; ++i)
            ani.Frame(4, 4, 0xFF000000u | static_cast<uint32_t>(std::hash<std::string> {}(name)&0xFFFFFF));
        ani.End();
        return WriteFile(name, ani.Bytes());
    }

    std::string WriteFile(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(Files / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (Files / name).string();
    }

    // A list of three cursors, "one" to "three", the counts of what it did set back to zero.
    void AddThree()
    {
        List->BeginUpdate();
        List->Add(WriteCursor("one.ani", "one", 1));
        List->Add(WriteCursor("two.ani", "two", 2));
        List->Add(WriteCursor("three.ani", "three", 3));
        List->EndUpdate();
        ASSERT_EQ(List->GetCount(), 3);
        ResetCounts();
    }

    void ResetCounts()
    {
        Recorder.Senders.clear();
        Recorder.RegistrationsSeen.clear();
        RegistrationsBefore = ChangeRecorder::Registrations();
    }
    int Registrations() const { return ChangeRecorder::Registrations() - RegistrationsBefore; }
    int Changes() const { return static_cast<int>(Recorder.Senders.size()); }

    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        titles.reserve(static_cast<size_t>(List->GetCount()));
        for (int i = 0; i < List->GetCount(); ++i)
            titles.push_back(List->GetTitle(i));
        return titles;
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : Headless().MessageBoxes())
            texts.push_back(box.Text);
        return texts;
    }

    ScopedTempDir FilesDir;
    ScopedTempDir Temp;
    const std::filesystem::path& Files = FilesDir.Path();
    ChangeRecorder Recorder;
    std::unique_ptr<ANICursorList::TANICursorList> List;
    int RegistrationsBefore = 0;
};

} // namespace anitest
