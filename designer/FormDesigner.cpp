/*
 * Holds the form being designed and carries out the edits made to it. The form owns its
 * components, while the selection is a bare pointer into it that is cleared before its target is
 * destroyed. The editing methods change the component, then emit FormChanged and call Modified,
 * which sets the modified flag; new and opened forms both go through ReplaceForm, which resets
 * selection, file name and flag together. Saving clears the flag once the file is in place.
 */
#include "designer/FormDesigner.h"

#include "platform/Classes/SysUtils.h"
#include "platform/Classes/TClassInfo.h"
#include "platform/Classes/TReader.h"
#include "platform/Classes/TWriter.h"
#include "platform/Controls/TForm.h"
#include "platform/qt/QtAnsi.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <cctype>

namespace designer {

namespace {

std::unique_ptr<vcl::TComponent> MakeNewForm()
{
    auto form = std::make_unique<vcl::TForm1>(nullptr);
    form->SetName("Form1");
    form->SetDesigning(true);
    return form;
}

// Accepts "_x1" but not "1x" or an empty name. The casts matter because the character functions
// are undefined for negative char values.
bool IsIdentifier(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// The registry's "Class X not found", told as what the user can do about it.
std::string UnregisteredClassText(const QString& fileName, const std::string& message)
{
    // Captures the class name, so "Class TFoo not found" yields TFoo; a message of another shape
    // is passed on unchanged after the file name.
    static const QRegularExpression registryText(QStringLiteral("^Class (\\S+) not found$"));
    QRegularExpressionMatch match = registryText.match(vcl::AnsiToQString(message));
    std::string file = vcl::QStringToAnsi(fileName);
    if (!match.hasMatch())
        return "Cannot open " + file + ": " + message;
    return "Cannot open " + file + ": it holds a component of class " + vcl::QStringToAnsi(match.captured(1))
        + ", which no installed package registers. Install the package that registers it with "
          "Component > Install Packages, then open the form again.";
}

} // namespace

TFormDesigner::TFormDesigner()
    : FForm(MakeNewForm())
{
    // Makes the form's class known by name, so that reading a form file can create its root.
    vcl::RegisterClass(vcl::TForm1Class());
}

TFormDesigner::~TFormDesigner() = default;

// The vector is a snapshot, so adding or deleting components does not disturb a loop over it,
// though its pointers still belong to the form.
std::vector<vcl::TComponent*> TFormDesigner::Components() const
{
    std::vector<vcl::TComponent*> components;
    components.reserve(FForm->ComponentCount());
    for (int i = 0; i < FForm->ComponentCount(); ++i)
        components.push_back(FForm->Components(i));
    return components;
}

void TFormDesigner::ReplaceForm(std::unique_ptr<vcl::TComponent> form, const QString& fileName)
{
    // Cleared first, because the next line destroys the old form and with it the selected
    // component. The signals come after the new state is in place.
    FSelected = nullptr;
    FForm = std::move(form);
    FFileName = fileName;
    SetModified(false);
    emit SelectionChanged();
    emit FormChanged();
}

void TFormDesigner::NewForm()
{
    ReplaceForm(MakeNewForm(), QString());
}

void TFormDesigner::OpenForm(const QString& fileName)
{
    vcl::TFileStream file(vcl::QStringToAnsi(fileName), vcl::fmOpenRead);
    vcl::TReader reader(&file);
    reader.SetDesigning(true);
    // The form is read into a local, so an exception here or in the class check below leaves the
    // current form, file name and selection as they were.
    std::unique_ptr<vcl::TComponent> form;
    try {
        form.reset(reader.ReadRootComponent());
    } catch (const vcl::EClassNotFound& error) {
        throw vcl::EClassNotFound(UnregisteredClassText(fileName, error.Message()));
    }
    if (form->ClassName() != "TForm1")
        throw vcl::EReadError("The form's class is " + form->ClassName() + ", not TForm1");
    ReplaceForm(std::move(form), fileName);
}

void TFormDesigner::WriteForm(vcl::TStream* stream) const
{
    vcl::TWriter writer(stream);
    writer.WriteRootComponent(FForm.get());
}

void TFormDesigner::SaveForm(const QString& fileName)
{
    // The form is written to memory first, so a failure while streaming it leaves the file on disk
    // untouched.
    vcl::TMemoryStream bytes;
    WriteForm(&bytes);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw vcl::EFCreateError("Cannot create file \"" + vcl::QStringToAnsi(fileName)
            + "\": " + vcl::QStringToAnsi(file.errorString()));
    file.write(reinterpret_cast<const char*>(bytes.Memory()), static_cast<qint64>(bytes.Size()));
    // QSaveFile replaces the target only on commit, which also fails if the write before it did.
    // The file name and flag change only after that success.
    if (!file.commit())
        throw vcl::EWriteError("Cannot write file \"" + vcl::QStringToAnsi(fileName)
            + "\": " + vcl::QStringToAnsi(file.errorString()));
    FFileName = fileName;
    SetModified(false);
}

// Drops a leading T and counts up from 1: TTimer gives Timer1, or Timer2 if that is taken. The
// form's own name is checked separately, so a class named TForm placed on Form1 becomes Form2.
std::string TFormDesigner::UniqueName(const std::string& className) const
{
    std::string base = className.size() > 1 && (className[0] == 'T' || className[0] == 't')
        ? className.substr(1)
        : className;
    for (int n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (FForm->FindComponent(name) == nullptr && !vcl::SameText(name, FForm->Name()))
            return name;
    }
}

// The form is passed as the owner, so the returned pointer is not the caller's to free.
// FormChanged goes out before the selection changes, giving listeners the chance to pick up the
// new component before it is selected.
vcl::TComponent* TFormDesigner::AddComponent(const vcl::TClassInfo& componentClass, QPoint position)
{
    vcl::TComponent* component = componentClass.Create(FForm.get());
    component->SetDesigning(true);
    component->SetName(UniqueName(componentClass.ClassName()));
    component->SetDesignPosition(position.x(), position.y());
    emit FormChanged();
    Select(component);
    Modified();
    return component;
}

void TFormDesigner::DeleteComponent(vcl::TComponent* component)
{
    // Deselecting before the delete lets listeners of SelectionChanged drop the pointer while it
    // is still valid.
    if (FSelected == component)
        Select(nullptr);
    delete component;
    emit FormChanged();
    Modified();
}

void TFormDesigner::MoveComponent(vcl::TComponent* component, QPoint position)
{
    // Returning early keeps a move to the same place from marking the form modified.
    if (component->DesignLeft() == position.x() && component->DesignTop() == position.y())
        return;
    component->SetDesignPosition(position.x(), position.y());
    emit FormChanged();
    Modified();
}

void TFormDesigner::RenameComponent(vcl::TComponent* component, const std::string& name)
{
    if (name == component->Name())
        return;
    if (!IsIdentifier(name))
        throw vcl::EInvalidOperation("\"" + name + "\" is not a valid component name");
    // The comparison ignores case, so "form1" is refused on a form named Form1.
    if (vcl::SameText(name, FForm->Name()))
        throw vcl::EInvalidOperation("A component named " + name + " already exists");
    component->SetName(name);
    emit FormChanged();
    Modified();
}

void TFormDesigner::SetTag(vcl::TComponent* component, int tag)
{
    if (component->Tag() == tag)
        return;
    component->SetTag(tag);
    emit FormChanged();
    Modified();
}

void TFormDesigner::SetEventMethod(
    vcl::TComponent* component, const std::string& event, const std::string& method)
{
    // An empty method name skips the identifier check and is passed on to the component.
    if (!method.empty() && !IsIdentifier(method))
        throw vcl::EInvalidOperation("\"" + method + "\" is not a valid method name");
    if (component->MethodName(event) == method)
        return;
    component->SetMethodName(event, method);
    emit FormChanged();
    Modified();
}

void TFormDesigner::Select(vcl::TComponent* component)
{
    if (FSelected == component)
        return;
    FSelected = component;
    emit SelectionChanged();
}

std::unique_ptr<vcl::TComponentEditor> TFormDesigner::EditorFor(vcl::TComponent* component)
{
    return vcl::GetComponentEditor(component, this);
}

// Finds the palette entries registered by the module and compares their class names with those of
// the components on the form, ignoring case. A class that is not on the palette is therefore not
// noticed.
bool TFormDesigner::UsesModule(vcl::HMODULE module) const
{
    for (const vcl::TPalettePage& page : vcl::PalettePages())
        for (const vcl::TPaletteEntry& entry : page.Components)
            if (entry.Module == module)
                for (vcl::TComponent* component : Components())
                    if (vcl::SameText(component->ClassName(), entry.Class->ClassName()))
                        return true;
    return false;
}

// FormChanged is emitted on each call, even if the flag was already set, whereas SetModified
// signals only a change of the flag.
void TFormDesigner::Modified()
{
    SetModified(true);
    emit FormChanged();
}

void TFormDesigner::SetModified(bool modified)
{
    if (FModified == modified)
        return;
    FModified = modified;
    emit ModifiedChanged(modified);
}

} // namespace designer
