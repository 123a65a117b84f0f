#include "tests/support/HostileInputs.h"

#include "builders/AniBuilder.h"
#include "builders/IcoBuilder.h"

#include <algorithm>
#include <climits>

namespace anitest::hostile {

namespace {

void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A shortstr: the length byte and the text.
Bytes Str(const std::string& text)
{
    // The length is a single byte, so the text may hold at most 255 characters; the class and
    // component names passed here are far shorter.
    Bytes bytes(text.size() + 1);
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

Bytes Int32(uint32_t value)
{
    // Five bytes, the type byte and then the value with its low byte first: 3000 (0x0BB8) becomes
    // 04 B8 0B 00 00.
    return { 0x04, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24) };
}

// The signature and Form1 of TForm1, without its properties.
Bytes FormStart()
{
    Bytes form { 'T', 'P', 'F', '0' };
    Append(form, Str("TForm1"));
    Append(form, Str("Form1"));
    return form;
}

// A list component named name whose "Cursors" hold the files, and its end.
Bytes CursorList(const std::string& name, const std::vector<Bytes>& files)
{
    Bytes list = Str("TANICursorList");
    Append(list, Str(name));
    Append(list, Str("Cursors"));
    list.push_back(0x01);
    for (const Bytes& file : files) {
        // Each file is preceded by its length, since its bytes follow raw, with no terminator.
        Append(list, Int32(static_cast<uint32_t>(file.size())));
        Append(list, file);
    }
    // The end of the list value, of the component's properties and of its children.
    list.insert(list.end(), { 0, 0, 0 });
    return list;
}

// Form1 with one property, Name, whose value is depth lists around what body adds.
template <typename TBody> Bytes DeepValueForm(const std::string& name, int depth, TBody body)
{
    // body gets the whole form rather than a fragment, so it can measure what is already written
    // when it fills up to a size. The closing zeros come after it and must equal the opening bytes
    // in number.
    Bytes form = FormStart();
    Append(form, Str(name));
    form.insert(form.end(), static_cast<size_t>(depth), 0x01);
    body(form);
    form.insert(form.end(), static_cast<size_t>(depth), 0x00);
    // The end of Form1's properties and of its children.
    form.insert(form.end(), { 0, 0 });
    return form;
}

// Each depth is shared by the binary and the text variant of its form, so both nest equally deep.
constexpr int DeepListsDepth = 190;
constexpr int CollectionDepth = 40;

} // namespace

const Bytes& GreyFrame()
{
    // Encoded on the first call and kept for the program's life, so the reference stays valid and
    // the million pixels are compressed once.
    static const Bytes image
        = Ico().Png(1024, 1024, std::vector<uint32_t>(size_t { 1024 } * 1024, 0xFF808080U)).Bytes();
    return image;
}

namespace {

// GreyFrame with number in the planes field of its directory entry, which the PNG's decoding
// does not read.
Bytes NumberedGreyFrame(int number)
{
    Bytes image = GreyFrame();
    image[10] = static_cast<uint8_t>(number);
    image[11] = static_cast<uint8_t>(number >> 8);
    return image;
}

} // namespace

Bytes DistinctPngBomb(size_t bytes)
{
    int frames = std::max(1, static_cast<int>(bytes / (GreyFrame().size() + 8)));
    Ani ani;
    ani.Anih(frames, 6, frames).List("fram");
    for (int i = 0; i < frames; ++i)
        ani.Icon(NumberedGreyFrame(i));
    return ani.End().Bytes();
}

Bytes PngBomb(size_t bytes)
{
    // The 8 is the ID and size field in front of each frame. With a 3000-byte image, 10000 bytes
    // give 10000 / 3008 = 3 frames; a target too small for one still gives one.
    int frames = std::max(1, static_cast<int>(bytes / (GreyFrame().size() + 8)));
    Ani ani;
    ani.Anih(frames, 6, frames).List("fram");
    for (int i = 0; i < frames; ++i)
        ani.Icon(GreyFrame());
    return ani.End().Bytes();
}

Bytes BudgetCursor(size_t bytes)
{
    constexpr int64_t FramePixels = int64_t { 1024 } * 1024;
    const int frames
        = static_cast<int>(ANICursorList::TANICursor::PixelBudget(static_cast<int64_t>(bytes)) / FramePixels);
    auto cursor = [frames](const std::string& title) {
        Ani ani;
        ani.Inam(title).Anih(frames, 6, frames).List("fram");
        for (int i = 0; i < frames; ++i)
            ani.Icon(NumberedGreyFrame(i));
        return ani.End().Bytes();
    };
    const size_t bare = cursor("").size();
    return cursor(std::string(bytes > bare + 2 ? bytes - bare - 2 : 0, 'x'));
}

Bytes LowestStepCount()
{
    // The frame count is passed explicitly because it would otherwise follow the step count. The
    // sequence, the rates and the two frames agree with each other, which leaves the step count as
    // the one extreme value.
    return Ani()
        .Anih(INT_MIN, 6, 2)
        .Seq({ 1, 0 })
        .Rate({ 10, 20 })
        .Frame(4, 4, 0xFFFF0000U)
        .Frame(6, 6, 0xFF00FF00U)
        .Bytes();
}

Bytes CursorForm(const std::vector<Bytes>& files)
{
    Bytes form = FormStart();
    // This zero ends Form1's empty property list, so the list component that follows is read as a
    // child; the zero after it ends the children.
    form.push_back(0);
    Append(form, CursorList("ANICursorList1", files));
    form.push_back(0);
    return form;
}

Bytes BombForm(size_t bytes)
{
    // The 64 spare bytes leave room for one frame but not for two, so each bomb holds a single
    // image. The 5 below is the length value CursorList writes before each file.
    const Bytes bomb = PngBomb(GreyFrame().size() + 64);
    return CursorForm(std::vector<Bytes>(std::max<size_t>(1, bytes / (bomb.size() + 5)), bomb));
}

Bytes ManyListsForm(size_t bytes)
{
    const Bytes cursor = Ani().Anih(1, 6, 1).Frame(1, 1, 0xFF336699U).Bytes();
    Bytes form = FormStart();
    form.push_back(0);
    // The counter gives each component its own name, L0, L1 and so on.
    for (int i = 0; form.size() < bytes; ++i)
        Append(form, CursorList("L" + std::to_string(i), { cursor }));
    form.push_back(0);
    return form;
}

Bytes WideForm(size_t bytes)
{
    Bytes form = FormStart();
    form.push_back(0);
    for (int i = 0; form.size() < bytes; ++i) {
        Append(form, Str("TANICursorList"));
        Append(form, Str("L" + std::to_string(i)));
        // An empty component is its class, its name and two zeros, for no properties and no
        // children: 20 bytes for L0, 24 for L10000.
        form.insert(form.end(), { 0, 0 });
    }
    form.push_back(0);
    return form;
}

Bytes NestedForm(int depth)
{
    Bytes form = FormStart();
    form.push_back(0);
    for (int i = 0; i < depth; ++i) {
        Append(form, Str("TANICursorList"));
        Append(form, Str("L" + std::to_string(i)));
        form.push_back(0);
    }
    // Each component above ended its properties but left its children open. A depth of 2 therefore
    // needs three zeros here: one for each component and one for Form1.
    form.insert(form.end(), static_cast<size_t>(depth) + 1, 0);
    return form;
}

Bytes DeepListsForm(size_t bytes)
{
    return DeepValueForm("Deep", DeepListsDepth, [bytes](Bytes& form) {
        // For 1000 bytes, 212 are already written, so 788 values are added; the 192 closing zeros
        // then bring the form to 1192. At least one value is added, so the innermost list is not
        // empty.
        form.insert(form.end(), bytes > form.size() ? bytes - form.size() : 1, 0x08);
    });
}

Bytes WideCollectionForm(size_t bytes)
{
    return DeepValueForm("Wide", CollectionDepth, [bytes](Bytes& form) {
        form.push_back(0x0E);
        // Each pair opens and closes an item without properties, so two bytes buy one item; the
        // zero after the loop ends the collection itself.
        while (form.size() < bytes)
            form.insert(form.end(), { 0x01, 0x00 });
        form.push_back(0);
    });
}

std::string DeepListsText(size_t bytes)
{
    std::string text = "object Form1: TForm1\n  Deep = " + std::string(DeepListsDepth, '(');
    // A line adds 48 characters and eight values; the size is tested only between lines, so no
    // value is cut in half.
    while (text.size() < bytes)
        text += "False False False False False False False False\n";
    return text + std::string(DeepListsDepth, ')') + "\nend\n";
}

std::string WideCollectionText(size_t bytes)
{
    std::string text = "object Form1: TForm1\n  Wide = " + std::string(CollectionDepth, '(') + "<";
    // Four empty items in 36 characters; whole lines keep each item paired with its end.
    while (text.size() < bytes)
        text += "item end item end item end item end\n";
    return text + ">" + std::string(CollectionDepth, ')') + "\nend\n";
}

std::string WideText(size_t bytes)
{
    std::string text = "object Form1: TForm1\n";
    // The text counterpart of WideForm: empty sibling components with numbered names, each closed
    // before the next begins.
    for (int i = 0; text.size() < bytes; ++i)
        text += "  object L" + std::to_string(i) + ": TANICursorList\n  end\n";
    return text + "end\n";
}

namespace {

// Half of bytes spent on count references "name," and half on lines of line(i).
template <typename TLineOf>
void FanOut(
    std::string& setup, const std::string& reference, size_t bytes, TLineOf line, const std::string& tail)
{
    for (size_t spent = 0; spent < bytes / 2; spent += reference.size() + 1)
        setup += reference + ",";
    setup += "\r\n" + tail;
    for (size_t i = 0, spent = 0; spent < bytes / 2; ++i) {
        std::string text = line(i) + "\r\n";
        spent += text.size();
        setup += text;
    }
}

constexpr const char* SetupHead = "[Version]\r\nsignature=\"$CHICAGO$\"\r\n[DefaultInstall]\r\n";
constexpr const char* SchemeLine = "HKCU,\"Control Panel\\Cursors\\Schemes\",\"Fan\",,\"arrow.cur\"\r\n";

} // namespace

std::string CopyFilesFanOut(size_t bytes)
{
    std::string setup = std::string(SetupHead) + "AddReg = R\r\nCopyFiles = ";
    FanOut(
        setup, "C", bytes, [](size_t i) { return "copied" + std::to_string(i) + ".cur"; },
        "[R]\r\n" + std::string(SchemeLine) + "[C]\r\n");
    return setup;
}

std::string AddRegFanOut(size_t bytes)
{
    std::string setup = std::string(SetupHead) + "AddReg = ";
    FanOut(
        setup, "R", bytes, [](size_t i) { return "HKCU,\"%k" + std::to_string(i) + "%\",x"; },
        "[R]\r\n" + std::string(SchemeLine));
    return setup;
}

std::string StringsFanOut(size_t bytes)
{
    std::string setup = std::string(SetupHead) + "AddReg = R\r\n[Strings]\r\nwide = \""
        + std::string(60000, 'w') + "\"\r\n[R]\r\nHKCU,\"Control Panel\\Cursors\\Schemes\",\"";
    while (setup.size() + 20 < bytes)
        setup += "%wide%";
    return setup + "\",,\"arrow.cur\"\r\n";
}

std::vector<TInput> FuzzInputs(size_t bytes)
{
    auto text = [](const std::string& value) { return Bytes(value.begin(), value.end()); };
    const Bytes bomb = PngBomb(bytes);
    const Bytes lowest = LowestStepCount();
    return {
        { "fuzz_ani", "png-bomb.ani", bomb },
        { "fuzz_ani", "lowest-step-count.ani", lowest },
        { "fuzz_ani", "at-the-budget.ani", BudgetCursor(bytes) },
        { "fuzz_cursor_loader", "png-bomb.ani", bomb },
        { "fuzz_cursor_loader", "lowest-step-count.ani", lowest },
        { "fuzz_cursor_loader", "at-the-budget.ani", BudgetCursor(bytes) },
        { "fuzz_ico", "png-1024.ico", GreyFrame() },
        { "fuzz_form", "png-bombs.dfm", BombForm(bytes) },
        { "fuzz_form", "many-lists.dfm", ManyListsForm(bytes) },
        { "fuzz_form", "wide.dfm", WideForm(bytes) },
        { "fuzz_form", "nested.dfm", NestedForm(190) },
        { "fuzz_form", "deep-lists.dfm", DeepListsForm(bytes) },
        { "fuzz_form", "wide-collection.dfm", WideCollectionForm(bytes) },
        { "fuzz_form_text", "deep-lists.txt", text(DeepListsText(bytes)) },
        { "fuzz_form_text", "wide-collection.txt", text(WideCollectionText(bytes)) },
        { "fuzz_form_text", "wide.txt", text(WideText(bytes)) },
        { "fuzz_install_inf", "copyfiles-fan-out.inf", text(CopyFilesFanOut(bytes)) },
        { "fuzz_install_inf", "addreg-fan-out.inf", text(AddRegFanOut(bytes)) },
        { "fuzz_install_inf", "strings-fan-out.inf", text(StringsFanOut(bytes)) },
    };
}

} // namespace anitest::hostile
