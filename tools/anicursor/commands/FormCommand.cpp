// anicursor form: binary form streams whose root Form1: TForm1 owns ANICursorList1, a
// TANICursorList holding cursor files; packing, listing, extracting, and text conversion.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/FormFiles.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/Sha256.h"

#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"
#include "platform/Classes.h"
#include "platform/Controls/TForm.h"
#include "platform/Streaming.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace anicursor {

namespace {

// Moves cursor files into and out of binary form streams. RunForm takes the first operand as the
// subcommand and hands the rest to its handler, whose result is the exit status. Pack builds a
// form with a cursor list and writes it; List and Extract read a form and get its cursors from
// StoredCursors; ToText and ToBinary convert one stream into the other. The form classes are
// registered before a handler runs, because Pack looks up TForm1 by its name.
constexpr const char* FormUsage
    = "form pack OUT.dfm FILE... | form list [--json] IN.dfm | form extract IN.dfm DIR"
      " | form totext IN.dfm | form tobinary IN.txt OUT.dfm";

// Cursor points into a list on the form and owns nothing, so the form must outlive this record.
struct TStoredCursor {
    const ANICursorList::TANICursor* Cursor;
    int Index;
};

// Every cursor of every cursor list on the form, numbered from 0 in the order of the form.
std::vector<TStoredCursor> StoredCursors(vcl::TComponent* form)
{
    std::vector<TStoredCursor> cursors;
    bool anyList = false;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* list = dynamic_cast<ANICursorList::TANICursorList*>(form->Components(i));
        if (list == nullptr)
            continue;
        anyList = true;
        // The numbering runs on across lists: after a list of 2 cursors, the next list starts at
        // 2.
        for (int k = 0; k < list->GetCount(); ++k)
            cursors.push_back({ &list->GetCursor(k), static_cast<int>(cursors.size()) });
    }
    // A list without cursors is accepted and gives an empty result; only a form without a list is
    // an error.
    if (!anyList)
        throw vcl::EReadError("The form holds no TANICursorList");
    return cursors;
}

int Pack(const std::vector<std::string>& operands)
{
    if (operands.size() < 2)
        return UsageError(FormUsage, "form pack needs the output form and at least one cursor file");
    // A first pass loads each file just to check it, so an unreadable one is refused with the
    // loader's own message before a form is built.
    for (size_t i = 1; i < operands.size(); ++i) {
        TLoadedCursor loaded = LoadCursorFile(operands[i]);
        if (!loaded.Cursor)
            return Refused(operands[i] + ": " + loaded.Error);
    }
    auto form = vcl::FindClass("TForm1").Create(nullptr);
    // Frees the form on each way out. The list below is created with the form as its owner and
    // goes with it.
    std::unique_ptr<vcl::TComponent> owned(form);
    form->SetName("Form1");
    form->SetDesigning(true);
    auto* list = new ANICursorList::TANICursorList(form);
    list->SetName("ANICursorList1");
    list->BeginUpdate();
    for (size_t i = 1; i < operands.size(); ++i) {
        int count = list->GetCount();
        list->Add(operands[i]);
        // An unchanged count is the sign that Add did not take the file. The message it showed, if
        // there was one, becomes the reason, and the return comes before the output is written.
        if (list->GetCount() == count) {
            std::string shown = TakeMessageBoxes();
            return Refused(operands[i] + ": " + (shown.empty() ? "the list did not take it" : shown)
                + "; nothing written");
        }
    }
    list->EndUpdate();
    WriteFormFile(operands[0], form);
    return ExitOk;
}

int List(const std::vector<std::string>& operands, bool json)
{
    if (operands.size() != 1)
        return UsageError(FormUsage, "form list needs one form");
    auto form = ReadFormFile(operands[0]);
    // The form stays in a local variable until the end, which keeps the cursor pointers valid.
    for (const TStoredCursor& stored : StoredCursors(form.get())) {
        int64_t size = stored.Cursor->DataSize();
        std::string sha = Sha256Hex(stored.Cursor->DataBytes(), static_cast<size_t>(size));
        std::string title = AnsiToUtf8(stored.Cursor->GetTitle());
        std::string author = AnsiToUtf8(stored.Cursor->GetAuthor());
        // In JSON mode each cursor is an object on its own line, not an element of an array, so
        // the output can be read line by line.
        if (json)
            std::printf(
                "{\"index\":%d,\"size\":%lld,\"sha256\":\"%s\",\"title\":%s,\"author\":%s,\"steps\":%d}\n",
                stored.Index, static_cast<long long>(size), sha.c_str(), JsonString(title).c_str(),
                JsonString(author).c_str(), stored.Cursor->GetStepCount());
        else
            std::printf("%d size %lld sha256 %s title %s author %s steps %d\n", stored.Index,
                static_cast<long long>(size), sha.c_str(), QuotedText(title).c_str(),
                QuotedText(author).c_str(), stored.Cursor->GetStepCount());
    }
    FlushStandardOutput();
    return ExitOk;
}

int Extract(const std::vector<std::string>& operands)
{
    if (operands.size() != 2)
        return UsageError(FormUsage, "form extract needs a form and a directory");
    auto form = ReadFormFile(operands[0]);
    // Collected before the folder is made, so a form without a cursor list leaves no folder
    // behind.
    std::vector<TStoredCursor> cursors = StoredCursors(form.get());
    std::filesystem::path folder(operands[1]);
    std::error_code error;
    // The error is kept and not thrown: what counts is whether a directory is there afterwards,
    // and the error only adds detail to the refusal.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder))
        return Refused(operands[1] + ": not a directory" + (error ? ": " + error.message() : ""));
    for (const TStoredCursor& stored : cursors) {
        // The number is the index that form list prints, so cursor0.ani is the cursor listed as 0.
        std::string target = (folder / ("cursor" + std::to_string(stored.Index) + ".ani")).string();
        // A link planted at a cursor's name is replaced, never written through: the folder may
        // be one that others can write into.
        WriteOutputFile(
            target, [&](vcl::TStream& out) { stored.Cursor->SaveData(&out); }, TLinkPolicy::Replace);
        std::printf("%s\n", PrintableText(target).c_str());
    }
    FlushStandardOutput();
    return ExitOk;
}

int ToText(const std::vector<std::string>& operands)
{
    if (operands.size() != 1)
        return UsageError(FormUsage, "form totext needs one form");
    // The whole text is collected in memory first, so a failed conversion prints no partial form.
    vcl::TMemoryStream text;
    try {
        auto input = LoadFile(operands[0]);
        vcl::ObjectBinaryToText(input.get(), &text);
    } catch (const vcl::Exception& error) {
        return Refused(FormFileError(operands[0], error));
    }
    std::fwrite(text.Memory(), 1, static_cast<size_t>(text.Size()), stdout);
    FlushStandardOutput();
    return ExitOk;
}

int ToBinary(const std::vector<std::string>& operands)
{
    if (operands.size() != 2)
        return UsageError(FormUsage, "form tobinary needs a text form and the output form");
    // As in ToText, the result is gathered in memory; the output file is written only after the
    // conversion succeeded.
    vcl::TMemoryStream binary;
    try {
        auto input = LoadFile(operands[0]);
        vcl::ObjectTextToBinary(input.get(), &binary);
    } catch (const vcl::Exception& error) {
        return Refused(FormFileError(operands[0], error));
    }
    SaveFile(operands[1], binary);
    return ExitOk;
}

int RunForm(const std::vector<std::string>& args)
{
    TArguments arguments({ "--json" }, {});
    if (!arguments.Parse(args))
        return UsageError(FormUsage, arguments.Error());
    // A copy, because the subcommand is taken off its front and the handlers count only their own
    // operands.
    std::vector<std::string> operands = arguments.Operands();
    if (operands.empty())
        return UsageError(FormUsage, "no form command given");
    std::string command = operands.front();
    operands.erase(operands.begin());
    // The parser accepts --json with any subcommand, so the others have to refuse it here.
    if (arguments.Flag("--json") && command != "list")
        return UsageError(FormUsage, "--json belongs to form list");
    RegisterFormClasses();
    try {
        if (command == "pack")
            return Pack(operands);
        if (command == "list")
            return List(operands, arguments.Flag("--json"));
        if (command == "extract")
            return Extract(operands);
        if (command == "totext")
            return ToText(operands);
        if (command == "tobinary")
            return ToBinary(operands);
    } catch (const vcl::Exception& error) {
        // Catches what the handlers let through, such as the EReadError for a form without a list.
        return Refused(error.Message());
    }
    return UsageError(FormUsage, "unknown form command '" + command + "'");
}

// Constructing this object registers the command, and RunForm is reached through the pointer
// passed here.
const CommandRegistrar Registrar({ "form", FormUsage,
    "packs cursor files into a form file of a program that uses the component, and gets them out.\n"
    "A form file here is a binary form stream (\"TPF0\") whose form Form1 holds a cursor list,\n"
    "ANICursorList1, with the complete bytes of every cursor. pack makes one of the files; list\n"
    "prints, per cursor, its index, size, sha256, title, author and steps (--json: one object a\n"
    "line); extract writes each stored cursor file to DIR; totext and tobinary convert between the\n"
    "binary and the text form of the form file.",
    &RunForm });

} // namespace

} // namespace anicursor
