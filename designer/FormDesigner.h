#pragma once

// The form being designed: its root (Form1: TForm1) and the components on it, the selection,
// the file it came from and whether it changed. It is the designer object that component
// editors and the editor dialog are handed.

#include "platform/Classes/TComponent.h"
#include "platform/Classes/TStream.h"
#include "platform/DesignIntf/ComponentEditors.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TClassInfo;
}

namespace designer {

class TFormDesigner : public QObject, public vcl::TFormDesigner {
    Q_OBJECT
public:
    TFormDesigner();
    ~TFormDesigner() override;

    vcl::TComponent* Form() const { return FForm.get(); }
    // The components on the form, in the order the form owns them.
    std::vector<vcl::TComponent*> Components() const;
    const QString& FileName() const { return FFileName; }
    bool IsModified() const { return FModified; }

    // A new empty form, unchanged, without a file.
    void NewForm();
    // Reads a binary form stream in design mode; on failure the form being designed stays and
    // the error passes on.
    void OpenForm(const QString& fileName);
    // Writes the form as a binary form stream (through a file beside the target, renamed over
    // it) and marks it unchanged.
    void SaveForm(const QString& fileName);
    // The form as a binary form stream.
    void WriteForm(vcl::TStream* stream) const;

    // A component of the class, named uniquely after it, at the design position.
    vcl::TComponent* AddComponent(const vcl::TClassInfo& componentClass, QPoint position);
    void DeleteComponent(vcl::TComponent* component);
    void MoveComponent(vcl::TComponent* component, QPoint position);
    // Raises vcl::EComponentError for a name that is not an identifier or is taken.
    void RenameComponent(vcl::TComponent* component, const std::string& name);
    void SetTag(vcl::TComponent* component, int tag);
    // Binds the event to a method of the form by name; an empty name unbinds it.
    void SetEventMethod(vcl::TComponent* component, const std::string& event, const std::string& method);
    // "ANICursorList1", "ANICursorList2"…: the class name without its T and the first free number.
    std::string UniqueName(const std::string& className) const;

    vcl::TComponent* Selected() const { return FSelected; }
    void Select(vcl::TComponent* component);

    // The editor of a component, with this designer.
    std::unique_ptr<vcl::TComponentEditor> EditorFor(vcl::TComponent* component);
    // Whether any component on the form is of a class registered by module.
    bool UsesModule(vcl::HMODULE module) const;

    // TFormDesigner: the form changed.
    void Modified() override;

signals:
    // The components, their names or positions changed.
    void FormChanged();
    void SelectionChanged();
    void ModifiedChanged(bool modified);

private:
    void ReplaceForm(std::unique_ptr<vcl::TComponent> form, const QString& fileName);
    void SetModified(bool modified);

    std::unique_ptr<vcl::TComponent> FForm;
    vcl::TComponent* FSelected = nullptr;
    QString FFileName;
    bool FModified = false;
};

} // namespace designer
