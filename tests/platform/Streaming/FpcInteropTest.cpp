// Interoperation with Free Pascal's classes unit: a small Pascal program, built at test time,
// writes and reads forms of the same classes (TForm1 owning a TANICursorList with OnChange and
// the defined property "Cursors"); each side reads the other's stream to the same bytes.
#include "tests/support/ScopedTempDir.h"
#include "tests/support/StreamingFixtures.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

using namespace anitest;
using namespace vcl;

namespace {

// The first argument picks the mode: write builds a form from a tag, a position, a bind flag and
// blob files; reread loads a form, writes it again and prints its number of blobs; totext and
// tobinary convert between the two formats. A blob is stored as its length and then its raw bytes.
// The position shares one integer, top in the high 16 bits and left in the low: -2 and 300 give
// $012CFFFE. An unknown mode exits with 2, which fails the calling test.
const char* const InteropProgram = R"PASCAL(program interop;
{$mode objfpc}{$H+}
uses Classes, SysUtils;

type
  TANICursorList = class(TComponent)
  private
    FOnChange: TNotifyEvent;
    procedure ReadData(Reader: TReader);
    procedure WriteData(Writer: TWriter);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    Blobs: array of TBytes;
  published
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
  end;

  TForm1 = class(TComponent)
  protected
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    procedure ANICursorList1Change(Sender: TObject);
  end;

procedure TANICursorList.ReadData(Reader: TReader);
var
  N: Integer;
  B: TBytes;
begin
  Reader.ReadListBegin;
  while not Reader.EndOfList do
  begin
    N := Reader.ReadInteger;
    B := nil;
    SetLength(B, N);
    if N > 0 then
      Reader.Read(B[0], N);
    SetLength(Blobs, Length(Blobs) + 1);
    Blobs[High(Blobs)] := B;
  end;
  Reader.ReadListEnd;
end;

procedure TANICursorList.WriteData(Writer: TWriter);
var
  I: Integer;
begin
  Writer.WriteListBegin;
  for I := 0 to High(Blobs) do
  begin
    Writer.WriteInteger(Length(Blobs[I]));
    if Length(Blobs[I]) > 0 then
      Writer.Write(Blobs[I][0], Length(Blobs[I]));
  end;
  Writer.WriteListEnd;
end;

procedure TANICursorList.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineProperty('Cursors', @ReadData, @WriteData, Length(Blobs) > 0);
end;

procedure TForm1.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    Proc(Components[I]);
end;

procedure TForm1.ANICursorList1Change(Sender: TObject);
begin
end;

function LoadBytes(const FileName: string): TBytes;
var
  S: TFileStream;
begin
  S := TFileStream.Create(FileName, fmOpenRead);
  try
    SetLength(Result, S.Size);
    if S.Size > 0 then
      S.ReadBuffer(Result[0], S.Size);
  finally
    S.Free;
  end;
end;

procedure WriteForm(Form: TComponent; const FileName: string);
var
  S: TFileStream;
begin
  S := TFileStream.Create(FileName, fmCreate);
  try
    S.WriteComponent(Form);
  finally
    S.Free;
  end;
end;

var
  Form: TForm1;
  List: TANICursorList;
  I: Integer;
  S, Outp: TFileStream;
  Mode: string;
begin
  RegisterClass(TANICursorList);
  Mode := ParamStr(1);
  if Mode = 'write' then
  begin
    { write OUT TAG LEFT TOP BIND FILE... }
    Form := TForm1.Create(nil);
    Form.Name := 'Form1';
    List := TANICursorList.Create(Form);
    List.Name := 'ANICursorList1';
    List.Tag := StrToInt(ParamStr(3));
    List.DesignInfo := (StrToInt(ParamStr(5)) shl 16) or (StrToInt(ParamStr(4)) and $FFFF);
    if ParamStr(6) = '1' then
      List.OnChange := @Form.ANICursorList1Change;
    for I := 7 to ParamCount do
    begin
      SetLength(List.Blobs, Length(List.Blobs) + 1);
      List.Blobs[High(List.Blobs)] := LoadBytes(ParamStr(I));
    end;
    WriteForm(Form, ParamStr(2));
    Form.Free;
  end
  else if Mode = 'reread' then
  begin
    { reread IN OUT: read the form into a new Form1, write it again }
    Form := TForm1.Create(nil);
    S := TFileStream.Create(ParamStr(2), fmOpenRead);
    try
      S.ReadComponent(Form);
    finally
      S.Free;
    end;
    WriteForm(Form, ParamStr(3));
    List := Form.FindComponent('ANICursorList1') as TANICursorList;
    WriteLn(Length(List.Blobs));
    Form.Free;
  end
  else if (Mode = 'totext') or (Mode = 'tobinary') then
  begin
    S := TFileStream.Create(ParamStr(2), fmOpenRead);
    Outp := TFileStream.Create(ParamStr(3), fmCreate);
    try
      if Mode = 'totext' then
        ObjectBinaryToText(S, Outp)
      else
        ObjectTextToBinary(S, Outp);
    finally
      Outp.Free;
      S.Free;
    end;
  end
  else
  begin
    WriteLn(StdErr, 'unknown mode ', Mode);
    Halt(2);
  end;
end.
)PASCAL";

// Builds the Pascal program once for all the tests, which then share its directory. A missing
// compiler or a failed build is recorded in Problem and makes each test skip with that text.
class FpcInterop : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("command -v fpc >/dev/null 2>&1") != 0) {
            Problem = "Free Pascal (fpc) is not installed";
            return;
        }
        Dir = std::make_unique<ScopedTempDir>();
        // The unnamed stream is closed at the end of this statement, so the source is fully
        // written before the compiler starts.
        std::ofstream(Dir->Path() / "interop.pas") << InteropProgram;
        // The quotes keep a directory name with spaces together, and the compiler's messages go to
        // a log that is quoted if the build fails.
        std::string command = "cd '" + Dir->Path().string()
            + "' && fpc -Mobjfpc -O1 -FE. -ointerop interop.pas >build.log 2>&1";
        if (std::system(command.c_str()) != 0)
            Problem = "fpc could not build the interop program: " + Slurp(Dir->Path() / "build.log");
    }
    // Releases the directory when the last test has run, not at program exit.
    static void TearDownTestSuite() { Dir.reset(); }

    void SetUp() override
    {
        // The skip returns from here, so neither the registration below nor the test's body runs.
        if (!Problem.empty())
            GTEST_SKIP() << Problem;
        RegisterTestClasses();
    }

    static std::string Slurp(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static Bytes SlurpBytes(const std::filesystem::path& path)
    {
        std::string text = Slurp(path);
        return Bytes(text.begin(), text.end());
    }
    // Stores the bytes in the shared directory and returns the full path. Pascal() runs in that
    // same directory, so a test may pass either this path or the bare name.
    static std::string Save(const std::string& name, const Bytes& bytes)
    {
        std::filesystem::path path = Dir->Path() / name;
        // Closed at the end of the statement, so the Pascal program finds all the bytes.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Runs the Pascal program; its standard output.
    static std::string Pascal(const std::string& arguments)
    {
        // Error output goes to the same file, so a run-time error of the program appears in the
        // failure message. Each call overwrites the file, which is why it is read straight after
        // the run.
        std::string command
            = "cd '" + Dir->Path().string() + "' && ./interop " + arguments + " >run.out 2>&1";
        int status = std::system(command.c_str());
        std::string output = Slurp(Dir->Path() / "run.out");
        // A fatal assertion can't be used in a function that returns a value, so a failed run is
        // recorded and the test goes on.
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    static std::vector<Bytes> Blobs()
    {
        // 70000 bytes are more than a 16-bit length can express. The factor 31 is odd, so the
        // pattern goes through all 256 byte values before it repeats.
        Bytes big(70000);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<uint8_t>(i * 31 + 7);
        // The lengths 8, 0, 300, 4 and 70000 need integers of 8, 16 and 32 bits in the stream, and
        // the empty blob is a length with no bytes after it.
        return { "03 05 00 09 07 02 68 69"_hex, {}, Bytes(300, 0), "52 49 46 46"_hex, big };
    }

    // The counterpart of the Pascal write mode. Names, tag 5 and position (-2, 300) must stay
    // equal to the arguments the tests pass there, or the streams will differ.
    static std::unique_ptr<TTestForm1> OurForm(const std::vector<Bytes>& blobs, bool bind)
    {
        auto form = std::make_unique<TTestForm1>(nullptr);
        form->SetName("Form1");
        // The form is given as the owner and frees the list, so the plain pointer isn't deleted
        // here.
        auto* list = new TBlobList(form.get());
        list->SetName("ANICursorList1");
        list->SetTag(5);
        list->SetDesignPosition(-2, 300);
        list->Blobs = blobs;
        if (bind)
            list->SetOnChange(TNotifyEvent::Bind(form.get(), &TTestForm1::ANICursorList1Change));
        return form;
    }

    static inline std::unique_ptr<ScopedTempDir> Dir;
    static inline std::string Problem;
};

TEST_F(FpcInterop, FreePascalWritesTheWorkedExample)
{
    std::string a = Save("a.bin", "03 05 00 09 07 02 68 69"_hex);
    std::string b = Save("b.bin", "52 49 46 46 04 00 00 00 41 43 4f 4e"_hex);
    // Tag, left and top are 0 and the handler is bound; the two files become the blobs in this
    // order.
    Pascal("write example.dfm 0 0 0 1 a.bin b.bin");
    Bytes theirs = SlurpBytes(Dir->Path() / "example.dfm");
    EXPECT_EQ(theirs, WorkedExample());
    // Reading their form and writing it again must lose nothing either.
    EXPECT_EQ(WriteForm(ReadForm(theirs).get()), theirs);
}

TEST_F(FpcInterop, WeReadWhatFreePascalWrites)
{
    std::vector<Bytes> blobs = Blobs();
    std::string files;
    for (size_t i = 0; i < blobs.size(); ++i)
        files += " " + Save("blob" + std::to_string(i), blobs[i]);
    // A negative design position shows that both keep it in 16 bits.
    Pascal("write theirs.dfm 5 -2 300 1" + files);
    Bytes theirs = SlurpBytes(Dir->Path() / "theirs.dfm");

    auto root = ReadForm(theirs);
    // Gives null both when the component is missing and when it was created as another class.
    auto* list = dynamic_cast<TBlobList*>(root->FindComponent("ANICursorList1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Blobs, blobs);
    EXPECT_EQ(list->Tag(), 5);
    EXPECT_EQ(list->DesignLeft(), -2);
    EXPECT_EQ(list->DesignTop(), 300);
    // The handler must be bound to the form just read, which shows that the method's name was
    // resolved on this instance.
    EXPECT_TRUE(list->OnChange()
        == TNotifyEvent::Bind(static_cast<TTestForm1*>(root.get()), &TTestForm1::ANICursorList1Change));
    EXPECT_EQ(WriteForm(root.get()), theirs);
    // The line above tests reading and writing together; this one tests writing alone, from a form
    // that was never read.
    EXPECT_EQ(WriteForm(OurForm(blobs, true).get()), theirs);
}

TEST_F(FpcInterop, FreePascalReadsWhatWeWrite)
{
    // Runs without the handler too, as an unbound event changes what the stream contains.
    for (bool bind : { false, true }) {
        SCOPED_TRACE(bind);
        Bytes ours = WriteForm(OurForm(Blobs(), bind).get());
        Save("ours.dfm", ours);
        // The program prints how many blobs it read, here "5", so a list that Pascal read
        // differently shows even before the bytes are compared.
        EXPECT_EQ(Pascal("reread ours.dfm back.dfm"), std::to_string(Blobs().size()) + "\n");
        EXPECT_EQ(SlurpBytes(Dir->Path() / "back.dfm"), ours);
    }
}

TEST_F(FpcInterop, TextFormsMatchFreePascals)
{
    Bytes ours = WriteForm(OurForm({}, true).get());
    Save("plain.dfm", ours);
    Pascal("totext plain.dfm plain.txt");
    std::string theirText = Slurp(Dir->Path() / "plain.txt");
    EXPECT_EQ(ToText(ours), theirText);

    // Covers the value kinds of the text format: an integer beyond 16 bits, a string with a
    // doubled quote and control characters, a list, a set and binary data. The data has 33 bytes,
    // one more than fit in a line of 32, so it needs a second line. The conversion needs no
    // classes, so the properties don't have to exist in TForm1.
    std::string text
        = "object Form1: TForm1\n"
          "  Tag = 70000\n"
          "  Caption = 'It''s'#13#10'here'\n"
          "  Items = (\n    1\n    'two'\n    [a, b]\n  )\n"
          "  Data = {\n    0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20\n    21\n  }\n"
          "  Flag = True\n"
          "  Method = nil\n"
          "end\n";
    Save("rich.txt", Bytes(text.begin(), text.end()));
    Pascal("tobinary rich.txt rich.dfm");
    Bytes theirBinary = SlurpBytes(Dir->Path() / "rich.dfm");
    EXPECT_EQ(ToBinary(text), theirBinary);
    Pascal("totext rich.dfm rich2.txt");
    // Both sides start from the same binary here, so a difference can only come from turning it
    // into text.
    EXPECT_EQ(ToText(theirBinary), Slurp(Dir->Path() / "rich2.txt"));
}

} // namespace
