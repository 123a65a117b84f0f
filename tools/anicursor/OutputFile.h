#pragma once

// The one writer of the files that the commands make. A file is written whole or not at all:
// into a new file beside the target, renamed over it only once every byte was written. Only
// a regular file or an absent name is ever replaced; a device, a FIFO or a directory is
// refused before anything is written. "-" writes to standard output.

#include "platform/Classes/TStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace anicursor {

enum class TLinkPolicy {
    // A symbolic link at the target is followed: its target is the file written.
    Follow,
    // A symbolic link at the target is replaced by the file; what it points at is untouched.
    Replace,
};

// Writes what write puts into the stream it is given as fileName. Raises vcl::EFCreateError
// naming the file and the cause (a target that is no regular file, no space left, a file too
// large, ...) and leaves nothing behind; raises what write raised, after removing the new file.
void WriteOutputFile(const std::string& fileName, const std::function<void(vcl::TStream&)>& write,
    TLinkPolicy links = TLinkPolicy::Follow);

// True when the name means standard output.
inline bool IsStandardOutput(const std::string& fileName)
{
    return fileName == "-";
}

// Writes bytes as WriteOutputFile writes what a writer puts into its stream.
void WriteOutputFile(
    const std::string& fileName, const std::vector<uint8_t>& bytes, TLinkPolicy links = TLinkPolicy::Follow);
void WriteOutputFile(
    const std::string& fileName, const std::string& bytes, TLinkPolicy links = TLinkPolicy::Follow);

// Size bytes at Data, which stay as they are until the write has ended.
struct TOutputPart {
    const void* Data = nullptr;
    size_t Size = 0;
};
// Writes the parts one after the other, handing many at once to the system, as
// WriteOutputFile writes bytes: for files of many pieces that lie where they were made.
void WriteOutputFile(const std::string& fileName, const std::vector<TOutputPart>& parts,
    TLinkPolicy links = TLinkPolicy::Follow);

// The same for a writer that wants a file name: write gets the new file's name. Standard
// output is not offered to such a writer.
void WriteOutputFileWith(const std::string& fileName, const std::function<void(const std::string&)>& write);

// Makes the folder (and the folders above it) unless it exists; refuses a name that exists and
// is no folder, and a symbolic link at the folder's own name: the files written into it stay
// inside the folder that was named. (Links in the folders above it are the user's own.)
void MakeOutputFolder(const std::string& folder);

// A folder written whole or not at all, as a file is: its contents are made in a new private
// folder beside it (Path()), and Commit puts that in the folder's place in one step, the old
// folder removed only then. A new folder that is not committed is removed with everything in
// it. The folder's name must be absent or a folder; a symbolic link there is refused.
class TNewFolder {
public:
    explicit TNewFolder(const std::string& folder);
    ~TNewFolder();
    TNewFolder(const TNewFolder&) = delete;
    TNewFolder& operator=(const TNewFolder&) = delete;

    // The new folder, made for this process's user alone until Commit.
    const std::string& Path() const { return FPath; }
    // Gives the new folder the permissions a new folder gets and puts it in place.
    void Commit();

    // The files, links and folders inside the new folder, made in it directly: nothing but this
    // object makes names there, so no file needs a name of its own first and no name needs to
    // be looked at before it is made. A name is given relative to the new folder ("cursors/x"),
    // its folder one that MakeFolder made (or the new folder itself). A name this object made
    // before is replaced; a name it did not make is refused, never followed or replaced.
    void MakeFolder(const std::string& name);
    // The parts written one after the other, as WriteOutputFile writes them; the file gets the
    // permissions a new file gets.
    void WriteFile(const std::string& name, const std::vector<TOutputPart>& parts);
    void WriteFile(const std::string& name, const std::string& bytes);
    // A symbolic link at name that points to target.
    void WriteLink(const std::string& name, const std::string& target);

private:
    struct TPlace {
        int Folder;
        std::string Name;
    };
    // The open folder that holds name and name's last part; one made before is removed first.
    TPlace PlaceOf(const std::string& name);
    void Made(const std::string& name);
    [[noreturn]] void CannotMake(const std::string& name, int error) const;

    std::string FFolder;
    std::string FPath;
    bool FCommitted = false;
    // The new folder and those that MakeFolder made in it, open; "" is the new folder.
    std::map<std::string, int> FHandles;
    std::set<std::string> FMade;
    mode_t FFileMode = 0666;
};

// A symbolic link at linkName that points to target (a name in the same folder), made beside
// it and renamed over it; refuses a linkName that exists and is neither a file nor a link.
void WriteOutputLink(const std::string& linkName, const std::string& target);

// Ends the process's default of being killed when a write passes the file-size limit, so that
// such a write fails as a write and is reported as one.
void IgnoreFileSizeSignal();

// Flushes what was printed to standard output. The C library forgets a failed write's cause
// with its buffer, so the first failure's cause is kept for StandardOutputFailure.
void FlushStandardOutput();
// Flushes once more; the cause of the first write to standard output that failed ("No space
// left on device"), or empty when every one succeeded.
std::string StandardOutputFailure();

} // namespace anicursor
