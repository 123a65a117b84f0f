// anicursor export png: every image of every frame as an RGBA PNG, and an index of them.
#include "platform/Graphics/IconDirectory.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/CursorFile.h"
#include "tools/anicursor/CursorImages.h"
#include "tools/anicursor/OutputFile.h"
#include "tools/anicursor/commands/ExportCommand.h"
#include "tools/anicursor/formats/ImageFiles.h"

#include <cstdio>
#include <set>
#include <unistd.h>

namespace anicursor {

namespace {

// Turns one cursor file into a folder of PNG images and an index.json. ExportPng checks the
// arguments, loads the cursor and walks the images of each frame; StoredPixels supplies the pixels
// of an image, and its JSON entry is put together beside the file that is written. StepsJson adds
// the playing order, which refers to frames by number. The index is written last, and an exception
// on the way removes the images written so far.
std::string StepsJson(const ANICursorList::TANICursor& cursor)
{
    std::string out;
    std::vector<int32_t> sequence = cursor.Sequence(), rates = cursor.Rates();
    for (int step = 0; step < cursor.GetStepCount(); ++step) {
        // Sequence and rates may each be shorter than the step count, so each is checked by itself
        // and a missing value becomes null. With 3 steps, 3 sequence entries and 2 rates, step 2
        // has a frame number but null for jiffies and both millisecond values.
        bool haveFrame = step < static_cast<int>(sequence.size()),
             haveRate = step < static_cast<int>(rates.size());
        int jiffies = haveRate ? rates[static_cast<size_t>(step)] : 0;
        out += vcl::Format("%s{\"step\":%d,\"frame\":%s,\"jiffies\":%s,\"component_ms\":%s,\"system_ms\":%s}",
            step ? "," : "", step,
            haveFrame ? std::to_string(sequence[static_cast<size_t>(step)]).c_str() : "null",
            haveRate ? std::to_string(jiffies).c_str() : "null",
            haveRate ? std::to_string(ComponentMilliseconds(jiffies)).c_str() : "null",
            haveRate ? std::to_string(SystemMilliseconds(jiffies)).c_str() : "null");
    }
    return out;
}

// The pixels of an image as its file stores them: an alpha image straight, never premultiplied
// and back (which would move the colours of faint pixels), its colours kept where alpha is 0;
// a masked image as the picture of its mask and colours that StraightArgb gives, which holds
// every value the file stores.
std::vector<uint32_t> StoredPixels(const TByteSpan& frame, const vcl::TIconImageEntry& image)
{
    if (!image.Image->Alpha)
        return image.Image->StraightArgb();
    // The frame's bytes are parsed a second time here, and image.Index picks the entry, so frame
    // must be the very bytes that the image set was read from.
    const vcl::TIconDirectory directory = vcl::ReadIconDirectory(frame.Data, frame.Size);
    const vcl::TDecodedIcon decoded
        = vcl::DecodeIconEntry(directory, frame.Data, frame.Size, image.Index, vcl::TDecodedAlpha::AsStored);
    return { decoded.Pixels.begin(), decoded.Pixels.end() };
}

} // namespace

int ExportPng(const std::vector<std::string>& args)
{
    TArguments arguments({}, { "-o" });
    if (!arguments.Parse(args))
        return UsageError(ExportPngUsage, arguments.Error());
    if (!arguments.OneCursorFile())
        return UsageError(ExportPngUsage, arguments.Error());
    auto folder = arguments.Value("-o");
    // An empty value is refused like a missing one: the names are built as folder + "/" + name,
    // which would then point into the root folder.
    if (!folder || folder->empty())
        return UsageError(ExportPngUsage, "no output folder given (-o DIR)");
    UseHeadlessBackend();
    const std::string& file = arguments.Operands()[0];
    TLoadedCursor loaded = LoadCursorFile(file, true);
    if (!loaded.Cursor)
        return Refused(file + ": " + loaded.Error);
    // Paths of the images already on disk, which the catch block below removes.
    std::vector<std::string> written;
    try {
        std::vector<vcl::TIconImageSet> frames = ReadFrameImages(*loaded.Cursor, loaded.Read);
        // Runs parallel to frames: bytes[k] must belong to frames[k], since StoredPixels gets them
        // together.
        const std::vector<TByteSpan> bytes = FrameBytes(*loaded.Cursor, loaded.Read);
        // The folder is made only after the frames were read, so a cursor that fails there leaves
        // no new folder.
        MakeOutputFolder(*folder);
        // A link at a file's name is replaced, never written through: the files stay in the folder.
        int digits = frames.size() > 100 ? int(std::to_string(frames.size() - 1).size()) : 2;
        std::string framesJson;
        for (size_t k = 0; k < frames.size(); ++k) {
            const vcl::TIconImageSet& set = frames[k];
            // One set for each frame is enough, because the frame number is part of the name.
            std::set<std::string> used;
            std::string imagesJson;
            for (const vcl::TIconImageEntry& image : set.Images) {
                std::string entry
                    = vcl::Format("{\"width\":%d,\"height\":%d,\"bit_count\":%d,\"format\":\"%s\",",
                        image.Width, image.Height, image.BitCount,
                        !image.Image    ? "unreadable"
                            : image.Png ? "png"
                                        : "bmp");
                entry += set.Cursor()
                    ? vcl::Format("\"hotspot\":{\"x\":%d,\"y\":%d},", image.HotspotX, image.HotspotY)
                    : std::string("\"hotspot\":null,");
                entry += std::string("\"drawn\":") + (image.Index == set.Drawn ? "true" : "false");
                // An image that could not be read does not stop the export or change the exit
                // status; it is reported and stays in the index with a null file and its error.
                if (!image.Image) {
                    std::fprintf(stderr, "anicursor: %s\n",
                        PrintableText(vcl::Format("%s: frame %zu image %d skipped: %s", file.c_str(), k,
                                          image.Index, image.Error.c_str()))
                            .c_str());
                    imagesJson += (imagesJson.empty() ? "" : ",") + entry
                        + ",\"file\":null,\"error\":" + JsonString(image.Error) + "}";
                    continue;
                }
                // Frame numbers are padded to the width of the last one, at least two digits: 100
                // frames end at 99 and take 2, 101 frames end at 100 and take 3. Image 32x32 at 32
                // bits in frame 7 of 10 becomes frame07-032x032-32bpp.
                std::string name = vcl::Format(
                    "frame%0*zu-%03dx%03d-%02dbpp", digits, k, image.Width, image.Height, image.BitCount);
                // A further image of the same size and depth in this frame gets its index as a
                // suffix, such as -3, so it does not overwrite the first.
                if (!used.insert(name).second)
                    name += vcl::Format("-%d", image.Index);
                name += ".png";
                TPicture picture { image.Width, image.Height, StoredPixels(bytes[k], image) };
                WriteOutputFile(*folder + "/" + name, EncodePngRgba(picture), TLinkPolicy::Replace);
                // Noted only after the write succeeded.
                written.push_back(*folder + "/" + name);
                imagesJson += (imagesJson.empty() ? "" : ",") + entry + ",\"file\":" + JsonString(name) + "}";
            }
            framesJson += vcl::Format("%s{\"frame\":%zu,\"images\":[", k ? "," : "", k) + imagesJson + "]}";
        }
        std::string index = "{\"file\":" + JsonString(file)
            + ",\"title\":" + JsonString(AnsiToUtf8(loaded.Cursor->GetTitle()))
            + ",\"author\":" + JsonString(AnsiToUtf8(loaded.Cursor->GetAuthor())) + ",\"frames\":["
            + framesJson + "],\"steps\":[" + StepsJson(*loaded.Cursor) + "]}\n";
        WriteOutputFile(*folder + "/index.json", index, TLinkPolicy::Replace);
    } catch (const std::exception& error) {
        // The images are one export with their index: without it, none of them is left.
        for (const std::string& name : written)
            ::unlink(name.c_str());
        return Refused(file + ": " + error.what());
    }
    return ExitOk;
}

} // namespace anicursor
