// Builds the resources of the package Pellmoor, or of a resource library that replaces them, as a
// C++ source file of byte arrays and their table:
//
//   make_pellmoor_resources OUT.cpp [--satellite] [--form NAMESPACE::SYMBOL] [--description TEXT]
//                          [--png OUT.png]
//
// The package gets its package information, description, palette bitmap, the editor dialog's
// form and its build settings; a resource library (--satellite) the description, bitmap and form
// it replaces, under the exported table that the platform looks for. The form is the binary form
// that the build's formres compiles elsewhere into the same library, named by its symbol. --png
// also writes the palette bitmap eight times enlarged, to look at.
#include "package/PaletteBitmap.h"
#include "platform/Graphics/PngCodec.h"
#include "platform/Packages/PackageInfo.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A resource: its bytes, or the symbol of bytes defined elsewhere (SYMBOL and SYMBOLSize).
struct TBlob {
    std::string Name;
    std::vector<uint8_t> Bytes;
    std::string Symbol;
};

const char* const PackageDescription = "Marrowvale's ANI components";

std::vector<uint8_t> PackageInformation()
{
    vcl::TPackageInformation info;
    info.Flags = vcl::pfPackageModule | vcl::pfDesignOnly;
    info.Requires = { "vcl30" };
    info.Contains = { { "Pellmoor", vcl::ufMainUnit }, { "ANICursorListDlg", vcl::ufImplicitUnit },
        { "ANICursorList", 0 }, { "SysInit", vcl::ufWeakUnit | vcl::ufOrgWeakUnit } };
    return info.Encode();
}

std::vector<uint8_t> PackageOptions(const std::string& description)
{
    std::string text = "[Package]\nDescription=" + description
        + "\nDesignOnly=1\nRunOnly=0\nImplicitBuild=1\nRequires=vcl30\n"
          "Contains=ANICursorList\n[Compiler]\nRangeChecks=0\nOverflowChecks=0\nOptimization=1\n";
    return { text.begin(), text.end() };
}

void WritePng(const std::string& name, const std::vector<uint8_t>& indexes)
{
    constexpr int scale = 8;
    constexpr int size = Pellmoor::PaletteBitmapSize * scale;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[y * size + x]
                = Pellmoor::StandardPalette[indexes[(y / scale) * Pellmoor::PaletteBitmapSize + x / scale]];
    std::vector<uint8_t> png = vcl::EncodePng(size, size, pixels.data(), vcl::TPngChannels::Rgb);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

std::string Source(const std::vector<TBlob>& blobs, bool satellite)
{
    std::ostringstream out;
    out << "// Made by make_pellmoor_resources; do not edit.\n"
           "#include \"platform/Packages/Modules.h\"\n\n";
    for (const TBlob& blob : blobs) {
        if (blob.Symbol.empty())
            continue;
        size_t split = blob.Symbol.rfind("::");
        std::string space = split == std::string::npos ? "" : blob.Symbol.substr(0, split);
        std::string name = split == std::string::npos ? blob.Symbol : blob.Symbol.substr(split + 2);
        out << (space.empty() ? "" : "namespace " + space + " {\n") << "extern const uint8_t " << name
            << "[];\nextern const size_t " << name << "Size;\n"
            << (space.empty() ? "" : "}\n") << "\n";
    }
    out << "namespace {\n\n";
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (!blobs[i].Symbol.empty())
            continue;
        out << "const uint8_t Resource" << i << "[] = {";
        for (size_t k = 0; k < blobs[i].Bytes.size(); ++k)
            out << (k % 24 == 0 ? "\n    " : " ") << static_cast<int>(blobs[i].Bytes[k]) << ",";
        out << "\n};\n\n";
    }
    out << "const vcl::TModuleResource Resources[] = {\n";
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (blobs[i].Symbol.empty())
            out << "    { \"" << blobs[i].Name << "\", Resource" << i << ", sizeof Resource" << i << " },\n";
        else
            out << "    { \"" << blobs[i].Name << "\", " << blobs[i].Symbol << ", " << blobs[i].Symbol
                << "Size },\n";
    }
    out << "};\n\n} // namespace\n\n";
    if (satellite)
        out << "extern \"C\" __attribute__((visibility(\"default\"))) const vcl::TResourceTable "
               "ResourceModuleTable = { Resources, sizeof Resources / sizeof Resources[0] };\n";
    else
        out << "namespace Pellmoor {\n\nconst vcl::TResourceTable& PackageResources()\n{\n"
               "    static const vcl::TResourceTable table = { Resources, sizeof Resources / sizeof "
               "Resources[0] };\n"
               "    return table;\n}\n\n} // namespace Pellmoor\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
            "usage: make_pellmoor_resources OUT.cpp [--satellite] [--form NAMESPACE::SYMBOL] "
            "[--description TEXT] [--png OUT.png]\n");
        return 2;
    }
    try {
        std::string output = argv[1];
        bool satellite = false;
        std::string form;
        std::string png;
        std::string description = PackageDescription;
        for (int i = 2; i < argc; ++i) {
            std::string option = argv[i];
            if (option == "--satellite")
                satellite = true;
            else if (option == "--form" && i + 1 < argc)
                form = argv[++i];
            else if (option == "--description" && i + 1 < argc)
                description = argv[++i];
            else if (option == "--png" && i + 1 < argc)
                png = argv[++i];
            else
                throw std::runtime_error("unknown option " + option);
        }
        auto style = satellite ? Pellmoor::TBitmapStyle::Alternate : Pellmoor::TBitmapStyle::Package;
        std::vector<uint8_t> indexes = Pellmoor::PaletteBitmapIndexes(style);
        std::vector<TBlob> blobs;
        if (!satellite)
            blobs.push_back({ "PACKAGEINFO", PackageInformation(), {} });
        blobs.push_back({ "DESCRIPTION", vcl::EncodeDescription(description), {} });
        blobs.push_back({ "TANICURSORLIST",
            Pellmoor::EncodeDib4(Pellmoor::PaletteBitmapSize, Pellmoor::PaletteBitmapSize, indexes), {} });
        if (!form.empty())
            blobs.push_back({ "TANICURSORLISTEDITORDLG", {}, form });
        if (!satellite)
            blobs.push_back({ "PACKAGEOPTIONS", PackageOptions(description), {} });
        std::string source = Source(blobs, satellite);
        std::ofstream out(output, std::ios::binary);
        out << source;
        if (!out)
            throw std::runtime_error(output + ": cannot be written");
        if (!png.empty())
            WritePng(png, indexes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_pellmoor_resources: %s\n", e.what());
        return 1;
    }
    return 0;
}
