// The dialog's form resource: made at build time from the text form in the repository, equal
// byte for byte to what Free Pascal's ObjectTextToBinary makes of the same text, converting
// back to the same text, and holding the glyphs the generator draws.
#include "ANICursorListDlg/ANICursorListDlg.h"
#include "ANICursorListDlg/ANICursorListDlgResource.h"
#include "platform/Packages/Modules.h"
#include "platform/Streaming/ObjectText.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace anitest;

namespace {

// The first argument chooses the direction, and the next two are the input and output paths. Any
// direction other than "tobinary" converts to text. The named raw string delimiter lets the Pascal
// code hold quotes and closing parentheses.
const char* const ConverterProgram = R"PASCAL(program convert;
{$mode objfpc}{$H+}
uses Classes;
var
  Input, Output: TFileStream;
begin
  Input := TFileStream.Create(ParamStr(2), fmOpenRead);
  Output := TFileStream.Create(ParamStr(3), fmCreate);
  try
    if ParamStr(1) = 'tobinary' then
      ObjectTextToBinary(Input, Output)
    else
      ObjectBinaryToText(Input, Output);
  finally
    Output.Free;
    Input.Free;
  end;
end.
)PASCAL";

std::string Slurp(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are, which byte for byte comparisons need. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path FormText()
{
    return std::filesystem::path(ANI_SOURCE_DIR) / "ANICursorListDlg" / "ANICursorListDlg.dfm";
}

std::string Resource()
{
    // The size is passed explicitly because a binary form may contain zero bytes, which would
    // otherwise end the string early.
    return std::string(reinterpret_cast<const char*>(ANICursorListDlg::ANICursorListEditorDlgForm),
        ANICursorListDlg::ANICursorListEditorDlgFormSize);
}

std::string Convert(void (*convert)(vcl::TStream*, vcl::TStream*), const std::string& input)
{
    vcl::TMemoryStream in, out;
    in.WriteBuffer(input.data(), static_cast<int32_t>(input.size()));
    // The converter reads from the current position, which writing left at the end. The output
    // needs no rewind, since it is taken from memory as a whole.
    in.SetPosition(0);
    convert(&in, &out);
    return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

std::string Output(const std::string& command)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened gives an empty result, which the caller checks for.
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    // Output longer than the buffer comes in pieces: 5000 bytes may arrive as 4096 and then 904. A
    // read of zero ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// Loading the unit enters no module; a dialog reads the unit's own form, found under the
// dialog's name, and leaves nothing entered.
TEST(FormResource, IsTheUnitsResourceOfTheDialogsNameWhileADialogReadsIt)
{
    EXPECT_EQ(vcl::FindResource("TANICursorListEditorDlg"), nullptr);
    {
        // The inner block destroys the dialog before the second lookup, which must again find
        // nothing.
        ANICursorListDlg::TANICursorListEditorDlg dialog(nullptr);
        EXPECT_EQ(dialog.Caption(), "ANICursorList editor");
    }
    EXPECT_EQ(vcl::FindResource("TANICursorListEditorDlg"), nullptr);
    // TPF0 is the signature that opens a binary form stream.
    EXPECT_EQ(Resource().substr(0, 4), "TPF0");
}

TEST(FormResource, ConvertsBackToTheTextFormInTheRepository)
{
    std::string text = Slurp(FormText());
    // Both directions are compared, so neither converter can drop or reorder something that the
    // other would not show.
    EXPECT_EQ(Convert(vcl::ObjectBinaryToText, Resource()), text);
    EXPECT_EQ(Convert(vcl::ObjectTextToBinary, text), Resource());
}

TEST(FormResource, HoldsTheGlyphsTheGeneratorDraws)
{
    std::string generator = std::string(ANI_BINARY_DIR) + "/ANICursorListDlg/anicursor_glyphs";
    std::string text = Slurp(FormText());
    for (const char* arrow : { "up", "down" }) {
        SCOPED_TRACE(arrow);
        std::string glyph = Output("'" + generator + "' " + arrow);
        ASSERT_FALSE(glyph.empty());
        // For "up" this gives "object SpeedButtonUp:". The colon keeps a longer name with the same
        // start from matching.
        std::string button = std::string("object SpeedButton") + (arrow[0] == 'u' ? "Up" : "Down") + ":";
        size_t at = text.find(button);
        ASSERT_NE(at, std::string::npos);
        // Both searches start at the button, so equal positions mean that its own glyph is the one
        // drawn. The generator's output has to begin with the property line itself, indentation
        // included.
        EXPECT_EQ(text.find(glyph, at), text.find("    Glyph.Data = {", at));
    }
}

TEST(FormResource, EqualsWhatFreePascalMakesOfTheSameText)
{
    // Without the compiler the test is skipped, not failed, as Free Pascal is needed for this
    // comparison alone.
    if (std::system("command -v fpc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Free Pascal (fpc) is not installed";
    ScopedTempDir dir;
    // The temporary stream is closed at the end of the statement, so the source is complete on
    // disk before the compiler starts.
    std::ofstream(dir.Path() / "convert.pas") << ConverterProgram;
    // The compiler's output goes to a log, which is printed only if the build fails.
    std::string build
        = "cd '" + dir.Path().string() + "' && fpc -Mobjfpc -O1 -FE. -oconvert convert.pas >build.log 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << Slurp(dir.Path() / "build.log");
    // The second conversion starts from Free Pascal's own binary, so its round trip uses none of
    // the platform's code.
    std::string run = "cd '" + dir.Path().string() + "' && ./convert tobinary '" + FormText().string()
        + "' theirs.bin && ./convert totext theirs.bin theirs.txt";
    ASSERT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(Slurp(dir.Path() / "theirs.bin"), Resource());
    EXPECT_EQ(Slurp(dir.Path() / "theirs.txt"), Slurp(FormText()));
}

} // namespace
