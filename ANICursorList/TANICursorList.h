#pragma once

#include "ANICursorList/TANICursor.h"
#include "platform/Classes.h"

#include <memory>
#include <string>

namespace vcl {
class TReader;
class TWriter;
} // namespace vcl

namespace ANICursorList {

class TANICursorListTestPeer;

// The component: an ordered list of animated cursors, each registered as the application's
// screen cursor (index + 1), stored whole in the form that holds the list.
class TANICursorList : public vcl::TComponent {
public:
    explicit TANICursorList(vcl::TComponent* owner);
    ~TANICursorList() override;
    std::string ClassName() const override { return "TANICursorList"; }

    void Insert(int index, const std::string& fileName);
    int Add(const std::string& fileName);
    void Append(const std::string& fileName);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    bool Find(const std::string& title, int& index) const;
    int IndexOf(const std::string& title) const;

    int GetCount() const;
    // The cursor at index, to read; it stays owned by the list.
    const TANICursor& GetCursor(int index) const { return *Cursor(index); }
    std::string GetTitle(int index) const;
    std::string GetAuthor(int index) const;
    int GetStepCount(int index) const;
    vcl::TIcon* GetIcon(int index, int step) const;
    bool GetAnimation(int index) const;
    void SetAnimation(int index, bool value);
    void Animate(int index, vcl::TWinControl* control, int x, int y, int width, int height,
        vcl::TBrush* brush, bool show);
    void DrawIcon(int index, int step, vcl::TCanvas* canvas, int x, int y, int width, int height,
        vcl::TBrush* brush) const;
    void ShowAnimation(int index);
    void HideAnimation(int index);
    void ShowAnimations();
    void HideAnimations();

    void BeginUpdate();
    void EndUpdate();

    void RegisterCursors();
    void SetCursor(int index);

    void DefineProperties(vcl::TFiler* filer) override;
    void Loaded() override;
    void ReadData(vcl::TReader* reader);
    void WriteData(vcl::TWriter* writer);

    const vcl::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const vcl::TNotifyEvent& handler) { FOnChange = handler; }

private:
    friend class TANICursorListTestPeer;

    TANICursor* Cursor(int index) const { return static_cast<TANICursor*>(FCursors->Get(index)); }
    void DestroyCursors();
    void Changed();

    // The fields, in the order the component keeps them. FCursors owns the cursors it holds;
    // they load their frames through FIconPool, so that copies of one file share their images.
    std::shared_ptr<vcl::TIconPool> FIconPool;
    std::unique_ptr<vcl::TList> FCursors;
    vcl::TNotifyEvent FOnChange;
    bool FModified = false;
    bool FUpdating = false;
};

} // namespace ANICursorList
