#include "ANICursorList/TANICursorList.h"

#include "platform/Controls/Dialogs.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace ANICursorList {

using namespace vcl;

TANICursorList::TANICursorList(TComponent* owner)
    : TComponent(owner)
    , FIconPool(TIconPool::Create())
    , FCursors(std::make_unique<TList>())
{
}

// The cursors go in index order, each stopping its own animation, before the list itself.
TANICursorList::~TANICursorList()
{
    DestroyCursors();
    FCursors.reset();
}

void TANICursorList::DestroyCursors()
{
    for (int i = 0; i < FCursors->Count(); ++i)
        delete Cursor(i);
}

// The common end of every change of the list.
void TANICursorList::Changed()
{
    FModified = true;
    if (!FUpdating && !ComponentState().Contains(csDesigning)) {
        RegisterCursors();
        FOnChange(this);
    }
}

static void ShowFileNotFound(const std::string& fileName)
{
    MessageDlg("File " + ExtractFileName(fileName) + " not found", mtError, { mbOK }, 0);
}

// A file that cannot be read as a cursor never enters the list and never reaches the caller:
// a bad ANI file has been reported by the reader, a file that cannot be opened or copied is
// reported here, and a bad index is dropped silently.
void TANICursorList::Insert(int index, const std::string& fileName)
{
    try {
        TFileStream stream(fileName, fmOpenRead);
        auto cursor = std::make_unique<TANICursor>(FIconPool);
        cursor->LoadData(&stream);
        try {
            cursor->SetFields();
            FCursors->Insert(index, cursor.get());
        } catch (...) {
            return;
        }
        static_cast<void>(cursor.release()); // the list owns it now
        // Once in the list the cursor stays there: a registration or handler that fails
        // only cuts the report of the change short.
        try {
            Changed();
        } catch (...) {
        }
    } catch (const Exception&) {
        ShowFileNotFound(fileName);
    } catch (const std::bad_alloc&) {
        ShowFileNotFound(fileName);
    }
}

int TANICursorList::Add(const std::string& fileName)
{
    int index = GetCount();
    Insert(index, fileName);
    return index;
}

void TANICursorList::Append(const std::string& fileName)
{
    Add(fileName);
}

void TANICursorList::Delete(int index)
{
    delete Cursor(index);
    FCursors->Delete(index);
    Changed();
}

void TANICursorList::Clear()
{
    DestroyCursors();
    FCursors->Clear();
    FModified = true;
    if (!FUpdating && FOnChange.Assigned() && !ComponentState().Contains(csDesigning))
        FOnChange(this);
}

void TANICursorList::Exchange(int index1, int index2)
{
    FCursors->Exchange(index1, index2);
    Changed();
}

void TANICursorList::Move(int curIndex, int newIndex)
{
    FCursors->Move(curIndex, newIndex);
    Changed();
}

bool TANICursorList::Find(const std::string& title, int& index) const
{
    for (index = 0; index < GetCount(); ++index)
        if (Cursor(index)->GetTitle() == title)
            return true;
    return false;
}

int TANICursorList::IndexOf(const std::string& title) const
{
    int index = 0;
    return Find(title, index) ? index : -1;
}

int TANICursorList::GetCount() const
{
    return FCursors->Count();
}

std::string TANICursorList::GetTitle(int index) const
{
    return Cursor(index)->GetTitle();
}

std::string TANICursorList::GetAuthor(int index) const
{
    return Cursor(index)->GetAuthor();
}

int TANICursorList::GetStepCount(int index) const
{
    return Cursor(index)->GetStepCount();
}

TIcon* TANICursorList::GetIcon(int index, int step) const
{
    return Cursor(index)->GetIcon(step);
}

bool TANICursorList::GetAnimation(int index) const
{
    return Cursor(index)->Animated();
}

void TANICursorList::SetAnimation(int index, bool value)
{
    Cursor(index)->SetAnimation(value);
}

void TANICursorList::Animate(
    int index, TWinControl* control, int x, int y, int width, int height, TBrush* brush, bool show)
{
    Cursor(index)->Animate(control, x, y, width, height, brush, show);
}

void TANICursorList::DrawIcon(
    int index, int step, TCanvas* canvas, int x, int y, int width, int height, TBrush* brush) const
{
    Cursor(index)->DrawIcon(canvas, x, y, step, width, height, brush);
}

void TANICursorList::ShowAnimation(int index)
{
    Cursor(index)->ShowAnimation();
}

void TANICursorList::HideAnimation(int index)
{
    Cursor(index)->HideAnimation();
}

void TANICursorList::ShowAnimations()
{
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        Cursor(i)->ShowAnimation();
}

void TANICursorList::HideAnimations()
{
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        Cursor(i)->HideAnimation();
}

void TANICursorList::BeginUpdate()
{
    FModified = false;
    FUpdating = true;
}

// A registration or handler that raises leaves the bracket open until the next EndUpdate.
void TANICursorList::EndUpdate()
{
    if (FModified && FUpdating) {
        RegisterCursors();
        FOnChange(this);
    }
    FUpdating = false;
}

namespace {

// The directory buffer holds a path of up to 254 characters.
constexpr uint32_t TempPathBufferLength = 255;

// A temporary file made by the system's name request, deleted when it goes out of scope
// whether or not its cursor could be loaded. It is written through the descriptor that made
// it: the folder may let others swap the name for a link between the creation and a reopen.
class TTemporaryFile {
public:
    TTemporaryFile()
    {
        char directory[TempPathBufferLength];
        uint32_t length = GetTempPathA(TempPathBufferLength, directory);
        if (length == 0)
            throw EOSError("Cannot find the directory for temporary files");
        if (length >= TempPathBufferLength)
            throw EOSError(Format("The directory for temporary files has a name longer than %u characters",
                TempPathBufferLength - 1));
        FHandle = CreateTempFileA(directory, "ANI", FName);
        if (FHandle < 0)
            throw EOSError(
                Format("Cannot create a temporary file in %s: %s", directory, std::strerror(errno)));
    }
    ~TTemporaryFile()
    {
        Close();
        DeleteFile(FName);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const char* Name() const { return FName; }

    // Writes the bytes whole; raises EWriteError naming the file and the cause (no space left,
    // file too large) when the system refuses them.
    void Write(const uint8_t* bytes, int64_t size)
    {
        for (int64_t done = 0; done < size;) {
            ssize_t n = ::write(FHandle, bytes + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Failed(n < 0 ? errno : ENOSPC);
            done += n;
        }
        int handle = FHandle;
        FHandle = -1;
        if (::close(handle) != 0)
            Failed(errno);
    }

private:
    [[noreturn]] void Failed(int error)
    {
        throw EWriteError(Format("Cannot write the temporary file %s: %s", FName, std::strerror(error)));
    }
    void Close()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
    }

    char FName[MAX_PATH] = {};
    int FHandle = -1;
};

// The cursor's frames and their pool go to the loader with the file written from the same
// bytes: the screen's cursor takes the frames' check and shows the images the pool holds,
// instead of decoding them again.
void RegisterCursor(const TANICursor& cursor, const std::shared_ptr<TIconPool>& pool, int number)
{
    TTemporaryFile file;
    file.Write(cursor.DataBytes(), cursor.DataSize());
    TDecodedFrames frames { std::vector<const TIcon*>(static_cast<size_t>(cursor.FrameCount())), pool };
    for (int i = 0; i < cursor.FrameCount(); ++i)
        frames.Icons[static_cast<size_t>(i)] = cursor.Frame(i);
    Screen()->SetCursors(number, LoadCursorFromFileA(file.Name(), frames));
}

} // namespace

// The hourglass shows while the cursors are registered; afterwards, failed or not, the
// application shows the default cursor.
void TANICursorList::RegisterCursors()
{
    Screen()->SetCursor(crHourGlass);
    try {
        int count = GetCount();
        for (int i = 0; i < count; ++i)
            RegisterCursor(*Cursor(i), FIconPool, i + 1);
    } catch (...) {
        Screen()->SetCursor(crDefault);
        throw;
    }
    Screen()->SetCursor(crDefault);
}

// The number is not checked against the list: the screen shows what it holds under it. The
// screen keeps its current cursor in 16 bits.
void TANICursorList::SetCursor(int index)
{
    int64_t number = index < 0 ? 0 : int64_t { index } + 1;
    Screen()->SetCursor(static_cast<TCursor>(static_cast<uint16_t>(number)));
}

} // namespace ANICursorList
