#include "tools/anicursor/OutputFile.h"

#include "platform/Classes/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace anicursor {

namespace {

[[noreturn]] void CannotWrite(const std::string& fileName, const std::string& why)
{
    throw vcl::EFCreateError(vcl::Format("Cannot create file \"%s\": %s", fileName.c_str(), why.c_str()));
}

// A stream over a descriptor that keeps the system's reason for the first write that failed,
// so that the error can say it (no space left, file too large) rather than only that it failed.
class TOutputStream : public vcl::THandleStream {
public:
    explicit TOutputStream(int handle)
        : vcl::THandleStream(handle)
    {
    }

    // errno is cleared first so that a value left by an earlier call is not taken for this one's.
    // A short write that sets no errno is recorded as ENOSPC, and a later failure does not replace
    // the first.
    int32_t Write(const void* buffer, int32_t count) override
    {
        errno = 0;
        int32_t done = vcl::THandleStream::Write(buffer, count);
        if (done != count && FError == 0)
            FError = errno != 0 ? errno : ENOSPC;
        return done;
    }

    // Writes the parts in order with as few calls as the system allows; raises
    // vcl::EWriteError as WriteBuffer does when a write fails.
    void WriteParts(const TOutputPart* parts, size_t count)
    {
        std::vector<iovec> pending;
        while (count > 0) {
            // One writev call takes at most IOV_MAX entries, so a longer list goes out in batches:
            // with a limit of 1024, 2500 parts make batches of 1024, 1024 and 452.
            size_t batch = std::min<size_t>(count, IOV_MAX);
            pending.assign(batch, {});
            // The cast only satisfies iovec, which has no const form; writev reads the data and
            // does not change it.
            for (size_t i = 0; i < batch; ++i)
                pending[i] = { const_cast<void*>(parts[i].Data), parts[i].Size };
            WriteAll(pending);
            parts += batch;
            count -= batch;
        }
    }

    int Error() const { return FError; }

private:
    // Uses up the entries in place, since writev may write fewer bytes than asked. For parts of 4,
    // 0 and 10 bytes and a result of 6, the first two are passed over and the third goes on 2
    // bytes in, with 8 left.
    void WriteAll(std::vector<iovec>& parts)
    {
        iovec* next = parts.data();
        size_t left = parts.size();
        while (left > 0) {
            // Empty parts are skipped before the call: writev over nothing but empty entries
            // returns 0, which would be taken for a failure below.
            if (next->iov_len == 0) {
                ++next;
                --left;
                continue;
            }
            ssize_t done = ::writev(Handle(), next, static_cast<int>(std::min<size_t>(left, IOV_MAX)));
            // A signal arrived before anything was written, so the same call is made again.
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                if (FError == 0)
                    FError = done < 0 ? errno : ENOSPC;
                throw vcl::EWriteError("Stream write error");
            }
            for (auto written = static_cast<size_t>(done); written > 0;) {
                size_t step = std::min(written, next->iov_len);
                next->iov_base = static_cast<uint8_t*>(next->iov_base) + step;
                next->iov_len -= step;
                written -= step;
                if (next->iov_len == 0) {
                    ++next;
                    --left;
                }
            }
        }
    }

    int FError = 0;
};

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    return "it is not a regular file";
}

// The name that is really written: the target itself, or what a symbolic link at it points
// at (relative links resolved from the link's folder) when links are followed.
std::string ResolveTarget(const std::string& fileName, TLinkPolicy links)
{
    std::filesystem::path path(fileName);
    // Each turn follows one link. A name that does not exist ends the loop, so a dangling link
    // leads to its missing target being created.
    for (int depth = 0; links == TLinkPolicy::Follow; ++depth) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        // Forty links are followed and one more is refused, so a circle of links ends in an error
        // and not in an endless loop.
        if (depth == 40)
            CannotWrite(fileName, std::strerror(ELOOP));
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            CannotWrite(fileName, error.message());
        // A link "out/a" that holds "b" leads to "out/b", not to "b" in the current folder.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

// Uses lstat, so a link at the target is judged as a link; that lets the Replace policy pass.
// fileName is there for the message only, as it is the name the user gave.
void CheckReplaceable(const std::string& fileName, const std::string& target)
{
    struct stat info { };
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        CannotWrite(fileName, std::strerror(errno));
    }
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        return;
    CannotWrite(fileName, std::string(KindOf(info.st_mode)) + "; nothing written");
}

std::string WithoutTrailingSlashes(std::string name)
{
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

// A folder may be replaced by a new one when it is absent or a folder; the name of a link is
// refused, so that what it points at is never replaced or filled.
void CheckFolderReplaceable(const std::string& given, const std::string& folder)
{
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        CannotWrite(given, std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode))
        CannotWrite(given, "it is a symbolic link; a folder is written only in place of a folder");
    if (!S_ISDIR(info.st_mode))
        CannotWrite(given, "it exists and is no folder");
}

// A link's own name may be replaced when it is a file or a link.
void CheckLinkReplaceable(const std::string& linkName)
{
    struct stat info { };
    if (::lstat(linkName.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        CannotWrite(linkName, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        CannotWrite(linkName, std::string(KindOf(info.st_mode)) + "; nothing written");
}

// Text still in the stdio buffer is flushed first, because the stream writes straight to the
// descriptor and would otherwise overtake it. Bytes written before a failure stay written.
void WriteToStandardOutput(const std::function<void(vcl::TStream&)>& write)
{
    FlushStandardOutput();
    TOutputStream out(STDOUT_FILENO);
    try {
        write(out);
    } catch (const vcl::EWriteError&) {
        CannotWrite("-", std::strerror(out.Error()));
    }
}

// The new file beside the target, removed when it is not renamed.
class TNewFile {
public:
    // "out/a.gif" gives "out/.a.gif.XXXXXX", whose last six characters mkostemp replaces. The
    // shared folder matters: rename cannot cross file systems.
    explicit TNewFile(const std::string& fileName, const std::string& target)
        : FName(vcl::ExtractFilePath(target) + "." + vcl::ExtractFileName(target) + ".XXXXXX")
    {
        FHandle = ::mkostemp(FName.data(), O_CLOEXEC);
        if (FHandle < 0)
            CannotWrite(fileName, std::strerror(errno));
        // mkstemp makes the file private; the finished file gets the permissions a new file gets.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(FHandle, 0666 & ~mask);
    }
    // Runs on success and on exceptions alike; FHandle and FRenamed tell what is left to undo.
    ~TNewFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FRenamed)
            ::unlink(FName.c_str());
    }
    // A copy would close the same descriptor and remove the same name a second time.
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    int Handle() const { return FHandle; }
    const std::string& Name() const { return FName; }

    void Commit(const std::string& fileName, const std::string& target)
    {
        int handle = FHandle;
        // Cleared before the close, so that the destructor does not close the number again when
        // this close fails.
        FHandle = -1;
        // Some file systems report a failed write only at close, so the result is checked before
        // the target is replaced.
        if (::close(handle) != 0)
            CannotWrite(fileName, std::strerror(errno));
        // The target is looked at again just before it is replaced.
        CheckReplaceable(fileName, target);
        if (std::rename(FName.c_str(), target.c_str()) != 0)
            CannotWrite(fileName, std::strerror(errno));
        // Set last: until here an exception lets the destructor remove the new file and leaves the
        // target as it was.
        FRenamed = true;
    }

private:
    std::string FName;
    int FHandle = -1;
    bool FRenamed = false;
};

} // namespace

void WriteOutputFile(
    const std::string& fileName, const std::function<void(vcl::TStream&)>& write, TLinkPolicy links)
{
    if (fileName.empty())
        CannotWrite(fileName, "no file name");
    if (IsStandardOutput(fileName)) {
        WriteToStandardOutput(write);
        return;
    }
    std::string target = ResolveTarget(fileName, links);
    // Done before the temporary file is made, so a refused target costs no writing; Commit repeats
    // it.
    CheckReplaceable(fileName, target);
    TNewFile file(fileName, target);
    {
        TOutputStream out(file.Handle());
        try {
            write(out);
        } catch (const vcl::EWriteError&) {
            // No recorded error means the exception did not come from this stream's own writes, so
            // it goes on unchanged.
            if (out.Error() == 0)
                throw;
            CannotWrite(fileName, std::strerror(out.Error()));
        }
    }
    file.Commit(fileName, target);
}

void WriteOutputFile(const std::string& fileName, const std::vector<uint8_t>& bytes, TLinkPolicy links)
{
    WriteOutputFile(
        fileName,
        [&](vcl::TStream& out) {
            for (size_t done = 0; done < bytes.size();) {
                auto count = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, INT32_MAX));
                out.WriteBuffer(bytes.data() + done, count);
                done += size_t(count);
            }
        },
        links);
}

void WriteOutputFile(const std::string& fileName, const std::vector<TOutputPart>& parts, TLinkPolicy links)
{
    WriteOutputFile(
        fileName,
        [&](vcl::TStream& out) {
            // The writer is always given one of ours.
            dynamic_cast<TOutputStream&>(out).WriteParts(parts.data(), parts.size());
        },
        links);
}

void WriteOutputFile(const std::string& fileName, const std::string& bytes, TLinkPolicy links)
{
    WriteOutputFile(fileName, std::vector<uint8_t>(bytes.begin(), bytes.end()), links);
}

void WriteOutputFileWith(const std::string& fileName, const std::function<void(const std::string&)>& write)
{
    if (fileName.empty())
        CannotWrite(fileName, "no file name");
    std::string target = ResolveTarget(fileName, TLinkPolicy::Follow);
    CheckReplaceable(fileName, target);
    TNewFile file(fileName, target);
    // The writer must fill the file under this name, which already exists and is empty. The
    // descriptor stays open meanwhile and is closed by Commit.
    write(file.Name());
    file.Commit(fileName, target);
}

namespace {

// Makes the folder and those above it; links on the way are followed, the folder's own name
// only with followOwnName.
void MakeFolders(const std::string& folder, bool followOwnName)
{
    if (folder.empty())
        CannotWrite(folder, "no folder name");
    const std::string own = WithoutTrailingSlashes(folder);
    std::string path;
    size_t start = 0;
    while (start <= own.size()) {
        size_t slash = own.find('/', start);
        if (slash == std::string::npos)
            slash = own.size();
        path = own.substr(0, slash);
        start = slash + 1;
        if (path.empty() || path == "." || path == "..")
            continue;
        const bool last = slash == own.size() && !followOwnName;
        struct stat info { };
        if ((last ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) == 0) {
            if (S_ISLNK(info.st_mode))
                CannotWrite(folder, "it is a symbolic link; files are written only into the folder itself");
            if (!S_ISDIR(info.st_mode))
                CannotWrite(folder, "'" + path + "' exists and is no folder");
            continue;
        }
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            CannotWrite(folder, std::strerror(errno));
        // A name made by another in the meantime is looked at as one that was there.
        if (last && (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
            CannotWrite(folder, "it was replaced by something that is no folder");
    }
}

} // namespace

void MakeOutputFolder(const std::string& folder)
{
    MakeFolders(folder, false);
}

TNewFolder::TNewFolder(const std::string& folder)
    : FFolder(folder)
{
    if (folder.empty())
        CannotWrite(folder, "no folder name");
    std::filesystem::path own = std::filesystem::absolute(folder).lexically_normal();
    std::string name = WithoutTrailingSlashes(own.string());
    if (name == "/")
        CannotWrite(folder, "the root folder is never replaced");
    CheckFolderReplaceable(folder, name);
    std::string parent = vcl::ExtractFilePath(name);
    MakeFolders(parent, true);
    FFolder = name;
    FPath = parent + "." + vcl::ExtractFileName(name) + ".XXXXXX";
    // mkdtemp makes a folder under a name that was free (it never takes one that exists),
    // owned by this process's user and closed to everyone else (mode 0700). Until Commit, only
    // this user's own processes can put a name in it, so what WriteFile and WriteLink find
    // there is what this object made, and they make names without looking first. Should
    // anything be there all the same, the calls that make names (openat with O_CREAT | O_EXCL,
    // symlinkat, mkdirat) fail on it rather than follow or replace it.
    if (::mkdtemp(FPath.data()) == nullptr)
        CannotWrite(folder, std::strerror(errno));
    int handle = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        int error = errno;
        ::rmdir(FPath.c_str());
        CannotWrite(folder, std::strerror(error));
    }
    FHandles.emplace("", handle);
    mode_t mask = ::umask(0);
    ::umask(mask);
    FFileMode = 0666 & ~mask;
}

TNewFolder::~TNewFolder()
{
    for (const auto& [name, handle] : FHandles)
        ::close(handle);
    if (!FCommitted) {
        std::error_code error;
        std::filesystem::remove_all(FPath, error);
    }
}

void TNewFolder::Commit()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(FPath.c_str(), 0777 & ~mask) != 0)
        CannotWrite(FFolder, std::strerror(errno));
    // The folder's name is looked at again just before it is replaced.
    CheckFolderReplaceable(FFolder, FFolder);
    struct stat info { };
    bool replacing = ::lstat(FFolder.c_str(), &info) == 0;
    if (!replacing) {
        if (::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, FFolder.c_str(), RENAME_NOREPLACE) != 0
            && ((errno != EINVAL && errno != ENOSYS) || std::rename(FPath.c_str(), FFolder.c_str()) != 0))
            CannotWrite(FFolder, std::strerror(errno));
        FCommitted = true;
        return;
    }
    std::string old = FPath;
    if (::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, FFolder.c_str(), RENAME_EXCHANGE) != 0) {
        // A file system that cannot swap two names: the old folder steps aside first.
        if (errno != EINVAL && errno != ENOSYS)
            CannotWrite(FFolder, std::strerror(errno));
        old = FPath + "-old";
        if (::renameat2(AT_FDCWD, FFolder.c_str(), AT_FDCWD, old.c_str(), RENAME_NOREPLACE) != 0
            && ((errno != EINVAL && errno != ENOSYS) || std::rename(FFolder.c_str(), old.c_str()) != 0))
            CannotWrite(FFolder, std::strerror(errno));
        if (std::rename(FPath.c_str(), FFolder.c_str()) != 0) {
            int error = errno;
            std::rename(old.c_str(), FFolder.c_str());
            CannotWrite(FFolder, std::strerror(error));
        }
    }
    FCommitted = true;
    std::error_code error;
    std::filesystem::remove_all(old, error);
}

void TNewFolder::CannotMake(const std::string& name, int error) const
{
    CannotWrite(FPath + "/" + name,
        error == EEXIST ? "something that this export did not make is in its place; nothing written"
                        : std::strerror(error));
}

TNewFolder::TPlace TNewFolder::PlaceOf(const std::string& name)
{
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    auto handle = FHandles.find(folder);
    if (FCommitted || handle == FHandles.end() || leaf.empty() || leaf == "." || leaf == "..")
        CannotWrite(FPath + "/" + name, "it is no name in a folder that this export made");
    // A name made before is this object's own, and is replaced.
    if (FMade.count(name) != 0 && ::unlinkat(handle->second, leaf.c_str(), 0) != 0)
        CannotMake(name, errno);
    return { handle->second, leaf };
}

void TNewFolder::Made(const std::string& name)
{
    FMade.insert(name);
}

void TNewFolder::MakeFolder(const std::string& name)
{
    if (FMade.count(name) != 0 || FHandles.count(name) != 0)
        CannotMake(name, EEXIST);
    TPlace place = PlaceOf(name);
    if (::mkdirat(place.Folder, place.Name.c_str(), 0777) != 0)
        CannotMake(name, errno);
    int handle = ::openat(place.Folder, place.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        CannotMake(name, errno);
    FHandles.emplace(name, handle);
}

void TNewFolder::WriteFile(const std::string& name, const std::vector<TOutputPart>& parts)
{
    TPlace place = PlaceOf(name);
    int handle = ::openat(
        place.Folder, place.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0)
        CannotMake(name, errno);
    Made(name);
    // The permissions set as WriteOutputFile sets them, so that a folder's default access
    // list plays the same part in both.
    bool written = ::fchmod(handle, FFileMode) == 0;
    int error = written ? 0 : errno;
    if (written) {
        TOutputStream out(handle);
        try {
            out.WriteParts(parts.data(), parts.size());
        } catch (const vcl::EWriteError&) {
            written = false;
            error = out.Error();
        }
    }
    if (::close(handle) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        CannotWrite(FPath + "/" + name, std::strerror(error != 0 ? error : EIO));
}

void TNewFolder::WriteFile(const std::string& name, const std::string& bytes)
{
    WriteFile(name, std::vector<TOutputPart> { { bytes.data(), bytes.size() } });
}

void TNewFolder::WriteLink(const std::string& name, const std::string& target)
{
    TPlace place = PlaceOf(name);
    if (::symlinkat(target.c_str(), place.Folder, place.Name.c_str()) != 0)
        CannotMake(name, errno);
    Made(name);
}

void WriteOutputLink(const std::string& linkName, const std::string& target)
{
    CheckLinkReplaceable(linkName);
    // symlink fails when the name is taken, so the attempt number changes the name until one is
    // free: ".hand.1234.0", then ".hand.1234.1".
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = vcl::Format("%s.%d.%d",
            (vcl::ExtractFilePath(linkName) + "." + vcl::ExtractFileName(linkName)).c_str(), int(::getpid()),
            attempt);
        if (::symlink(target.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            CannotWrite(linkName, std::strerror(errno));
        }
        if (std::rename(temporary.c_str(), linkName.c_str()) != 0) {
            // Saved first, as unlink may change errno.
            int error = errno;
            ::unlink(temporary.c_str());
            CannotWrite(linkName, std::strerror(error));
        }
        return;
    }
    CannotWrite(linkName, "no free temporary name");
}

void IgnoreFileSizeSignal()
{
    // With the signal ignored, a write past the limit fails with EFBIG, which TOutputStream
    // records like any other cause.
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// The errno of the first failed flush of standard output, 0 while none failed.
int& StandardOutputError()
{
    static int error = 0;
    return error;
}

} // namespace

void FlushStandardOutput()
{
    errno = 0;
    // ferror also catches a write that failed earlier, while the buffer was being emptied during
    // printing. Its cause may be gone by then, so EIO stands in when errno is 0.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && StandardOutputError() == 0)
        StandardOutputError() = errno != 0 ? errno : EIO;
}

std::string StandardOutputFailure()
{
    FlushStandardOutput();
    return StandardOutputError() != 0 ? std::strerror(StandardOutputError()) : std::string();
}

} // namespace anicursor
